# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack on the staged installation before it is packed: every ELF
# program loses its symbols and the compilers' .comment and .note sections,
# as dh_strip leaves a Debian package's programs.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${files})
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_VORK_STRIP} --remove-section=.comment --remove-section=.note
      ${file} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot strip ${file}")
    endif()
  endif()
endforeach()
