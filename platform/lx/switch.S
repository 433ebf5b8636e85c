// The seams between an OS/2 program and the host layer, in the _System
// convention both sides use (arguments on the stack, the caller removes
// them, EAX returns, EBX ESI EDI EBP kept).
//
// The program's stack is the small one its linker gave it. A call into the
// layer from it moves to the host's stack, which the loader left behind
// when it entered the program, copying the arguments there; a call made
// while already on the host's stack (the program's window procedure
// calling back in) goes straight through.
        .text
        .code32

#define LX_ARG_WORDS 16

// EDX = the caller's address, for reaching the loader's variables from
// position-independent code. EAX is the only other register it keeps.
        .type   lx_here, @function
lx_here:
        mov     (%esp), %edx
        ret
        .size   lx_here, .-lx_here

// Entered from each import's thunk with EAX = the layer's function.
        .globl  lx_switch_call
        .type   lx_switch_call, @function
lx_switch_call:
        call    lx_here
        add     $_GLOBAL_OFFSET_TABLE_, %edx
        mov     %esp, %ecx
        sub     lx_stack_low@GOTOFF(%edx), %ecx
        cmp     lx_stack_size@GOTOFF(%edx), %ecx
        jae     1f
        push    %esi
        push    %edi
        lea     12(%esp), %esi                  // the first argument
        mov     lx_stack_low@GOTOFF(%edx), %ecx
        add     lx_stack_size@GOTOFF(%edx), %ecx
        sub     %esi, %ecx
        shr     $2, %ecx                        // words up to the stack's top
        cmp     $LX_ARG_WORDS, %ecx
        jbe     2f
        mov     $LX_ARG_WORDS, %ecx
2:      mov     lx_host_top@GOTOFF(%edx), %edx
        mov     %esp, -4(%edx)                  // the program's stack, for the way back
        lea     -16-4*LX_ARG_WORDS(%edx), %edi
        mov     %edi, %esp
        cld
        rep movsl
        call    *%eax
        call    lx_here
        add     $_GLOBAL_OFFSET_TABLE_, %edx
        mov     lx_host_top@GOTOFF(%edx), %ecx
        mov     -4(%ecx), %esp
        pop     %edi
        pop     %esi
        ret
1:      jmp     *%eax
        .size   lx_switch_call, .-lx_switch_call

// lx_enter(eip, esp, words, count): leaves the host's stack for the
// program's, pushes `count` words (the entry arguments, last first) and
// a return address that ends the process with the entry's result, and
// jumps to the entry point with the other registers zero. Never returns.
        .globl  lx_enter
        .type   lx_enter, @function
lx_enter:
        mov     4(%esp), %eax                   // eip
        mov     8(%esp), %edx                   // program esp
        mov     12(%esp), %esi                  // words
        mov     16(%esp), %ecx                  // count
        lea     -64(%esp), %edi
        and     $-16, %edi
        push    %edx
        call    lx_here
        add     $_GLOBAL_OFFSET_TABLE_, %edx
        mov     %edi, lx_host_top@GOTOFF(%edx)
        lea     lx_returned@GOTOFF(%edx), %ebx
        pop     %edx
        mov     %edx, %esp
3:      test    %ecx, %ecx
        jz      4f
        dec     %ecx
        push    (%esi,%ecx,4)
        jmp     3b
4:      push    %ebx
        xor     %ebx, %ebx
        xor     %ecx, %ecx
        xor     %edx, %edx
        xor     %esi, %esi
        xor     %edi, %edi
        xor     %ebp, %ebp
        jmp     *%eax
        .size   lx_enter, .-lx_enter

// The program's entry returned: its result in EAX ends the process.
        .type   lx_returned, @function
lx_returned:
        call    lx_here
        add     $_GLOBAL_OFFSET_TABLE_, %edx
        mov     lx_host_top@GOTOFF(%edx), %esp
        push    %eax
        call    lx_exit_process
        hlt
        .size   lx_returned, .-lx_returned

        .section .note.GNU-stack,"",@progbits
