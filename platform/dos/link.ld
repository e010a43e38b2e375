/* SPDX-License-Identifier: MIT */
/* A .COM program: one segment of code, data and stack, loaded at 100h
   behind the program segment prefix; written out as a flat image. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
/* The start code calls main. In freestanding mode clang takes main for an
   ordinary function and mangles its name by its parameters (g++ does not):
   main is then the one that the program defines. */
PROVIDE(main = DEFINED(_Z4mainv) ? _Z4mainv : _Z4mainiPPc);
SECTIONS {
    . = 0x100;
    .text : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { __init_start = .; *(.init_array*) *(.ctors*) __init_end = .; }
    .bss : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    __stack_top = 0xFFFC;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
ASSERT(__bss_end <= 0xE000, "code and data leave too little of the segment for the stack")
/* Nothing runs before main: no static object may need a constructor. */
ASSERT(__init_end == __init_start, "a static object needs a constructor")
