# Every target of the project gets the same warning level; CI turns them into errors.
function(morl_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${MORL_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
                           $<$<BOOL:${MORL_WERROR}>:-Werror>)
  endif()
endfunction()
