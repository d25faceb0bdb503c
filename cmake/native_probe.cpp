// Empty: the compiler is asked only which macros it defines for this CPU.
