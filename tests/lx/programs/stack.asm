; The stack segment of the test programs, which link without a C runtime.
.386p
.model flat
.stack 16384
end
