# Writes a source file that holds the test build's certificate authority (or nothing).
#   cmake -DCA_FILE=<pem or empty> -DOUT=<cpp> -P embed_test_ca.cmake
set(pem "")
if(CA_FILE)
  file(READ "${CA_FILE}" pem)
endif()
file(WRITE "${OUT}.tmp" "#include \"webhost/plugins/http.hpp\"\n\nnamespace qb::webhost {\n\n"
  "std::string_view compiled_in_test_ca() {\n    return R\"qbca(${pem})qbca\";\n}\n\n"
  "}  // namespace qb::webhost\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
