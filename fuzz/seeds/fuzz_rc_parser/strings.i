# 0 "launcher/resources/strings.rc"
# 0 "<built-in>"
# 0 "<command-line>"
# 0 "<command-line>" 2
# 1 "launcher/resources/strings.rc"
STRINGTABLE
BEGIN
    61, "Setup is unable to locate the script file <%s> which is needed to complete the installation. Error 107."
    62, "Setup is unable to run an intermediate file needed to proceed with the installation. Error 105."
    63, "Setup is unable to find a hard disk location to store temporary files.Make at least 500KB free disk space available and then try the installation again.Error 101."
    64, "Setup is unable to run an intermediate file needed to proceed with the installation. Error 106."
    65, "Setup is unable to run an intermediate file needed to proceed with the installation. Error 104."
    66, "Setup was started with a command line argument that contained an incomplete parameter quote '%s'. Error 110."
    400, "Setup Initialization Error"
    401, "2000"
    10000, "##Version## 2.00.062.0"
END
