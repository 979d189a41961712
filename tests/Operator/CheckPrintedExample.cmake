# Fails unless DOCUMENT prints the example program EXAMPLE whole, as its source file holds it, in a C
# block: what the reader copies is what the tests build and run.
file(READ "${DOCUMENT}" document)
file(READ "${EXAMPLE}" example)
string(FIND "${document}" "```c\n${example}```\n" found)
if(found EQUAL -1)
    message(FATAL_ERROR "${DOCUMENT} does not print ${EXAMPLE} as it is")
endif()
