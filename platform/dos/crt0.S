/* SPDX-License-Identifier: MIT */
# Start of a .COM program: DOS has loaded it at offset 100h of one segment,
# with CS, DS, ES and SS all on its program segment prefix.
	.code16gcc
	.section .text.start,"ax"
	.globl _start
_start:
	# The stack at the top of the segment, upper half of ESP clear: the
	# compiled code addresses the stack through all 32 bits.
	movl $__stack_top, %esp
	cld
	# .bss to zero: it lies behind the image, in whatever the segment held.
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	# dos_start gives the memory beyond 64 KiB back to DOS and splits the
	# command tail into dos_argv; it returns argc.
	calll dos_start
	pushl $dos_argv
	pushl %eax
	calll main
	pushl %eax
	calll dos_end

	.section .note.GNU-stack,"",@progbits
