/* SPDX-License-Identifier: MIT */
# The timer interrupt's way into the compiled handler.
#
# The compiled code needs DS, ES and SS on the program's segment, the upper
# half of ESP clear and the direction flag clear. The entry saves every
# register of the interrupted code on the interrupted stack, loads the
# program's segment, and, unless it interrupted the handler itself, moves to
# clock_stack, keeping the interrupted stack in clock_saved_stack. An
# interrupt nested under the handler (the sequencer runs with interrupts
# enabled) stays on clock_stack, below the frames of the one it interrupted.
	.code16gcc
	.text
	.globl dos_interrupt_entry
dos_interrupt_entry:
	pushw %ds
	pushw %es
	pushw %fs
	pushw %gs
	pushal
	movw %cs:clock_data_segment, %ax
	movw %ax, %ds
	movw %ax, %es
	incw entry_depth
	cmpw $1, entry_depth
	jne 1f
	movw %ss, clock_saved_stack + 4
	movl %esp, clock_saved_stack
	movw %ax, %ss
	movl $clock_stack + 512, %esp
1:	cld
	calll *dos_interrupt_handler
	cli
	cmpw $1, entry_depth
	jne 2f
	movw clock_saved_stack + 4, %ss
	movl clock_saved_stack, %esp
2:	decw entry_depth
	popal
	popw %gs
	popw %fs
	popw %es
	popw %ds
	iretw

	.data
	.globl clock_data_segment, clock_saved_stack, clock_stack, dos_interrupt_handler
	.p2align 2
# The compiled handler that the entry calls (set with the vector).
dos_interrupt_handler:	.long 0
# The interrupted stack: ESP, then SS.
clock_saved_stack:	.long 0
			.word 0
# The program's segment, set at start.
clock_data_segment:	.word 0
# Entries not yet left: 1 while the handler runs on clock_stack.
entry_depth:		.word 0
	.p2align 2
# The handler's own stack; its bytes show how deep it has been used.
clock_stack:		.fill 512, 1, 0x53



# uint16_t dos_exec(const char *path, const void *parameters): runs a program
# (DOS function 4Bh, load and execute); 0 when it ran, else DOS's error code.
# The stack is put back by hand: DOS may return with another.
	.text
	.globl dos_exec
dos_exec:
	pushl %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	movl 20(%esp), %edx
	movl 24(%esp), %ebx
	pushw %ds
	pushw %es
	movl %esp, %cs:exec_saved_stack
	movw $0x4B00, %ax
	int $0x21
	cli
	movw %cs, %bx
	movw %bx, %ss
	movl %cs:exec_saved_stack, %esp
	sti
	popw %es
	popw %ds
	jnc 1f
	movzwl %ax, %eax
	jmp 2f
1:	xorl %eax, %eax
2:	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	retl

	.data
	.p2align 2
exec_saved_stack:	.long 0
	.section .note.GNU-stack,"",@progbits
