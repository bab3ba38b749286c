# Run by CPack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS): removes the
# compiler's .comment and .note sections from the programs, as Debian's own packaging does
# (dh_strip). CPack's strip keeps them.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_STRIP_COMMAND}" --remove-section=.comment
                          --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
