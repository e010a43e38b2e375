# SPDX-License-Identifier: MIT
# Writes the text of the file IN into the C++ source OUT as the character
# array NAME, so that a program carries the file inside it.
file(READ ${IN} text)
file(WRITE ${OUT} "// Made from ${NAME}'s file at build time; do not edit.\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"embedded(${text})embedded\";\n")
