# Host builds run their tests under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (part of ASan on Linux).
option(KEEPER_SANITIZE "Build host code with ASan, UBSan and LSan" ON)
if(KEEPER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
