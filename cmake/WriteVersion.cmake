# Run at every build: writes the version header from the project's version and the git
# description of the checkout. configure_file leaves the file alone when nothing changed,
# so an unchanged checkout recompiles nothing.
# In: SOURCE_DIR, VELTRANO_VERSION, INPUT, OUTPUT.
set(VELTRANO_GIT_DESCRIPTION "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --always --dirty
    OUTPUT_VARIABLE described RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    set(VELTRANO_GIT_DESCRIPTION "${described}")
  endif()
endif()
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
