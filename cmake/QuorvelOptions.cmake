# Compiler settings shared by every Quorvel target.
add_library(quorvel_options INTERFACE)
target_compile_options(quorvel_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>)
if(QUORVEL_SANITIZE)
    target_compile_options(quorvel_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quorvel_options INTERFACE -fsanitize=address,undefined)
endif()

# Puts an executable in the shared output folder, beside Defaults/ and Help/.
function(quorvel_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QUORVEL_OUTPUT_DIR}")
endfunction()
