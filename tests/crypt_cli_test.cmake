# Runs the pellora encrypt, decrypt and session subcommands and checks what
# they print and their exit codes (0 done, 1 usage error, 2 failed).
# Arguments: -DPELLORA=<program> -DWORK_DIR=<scratch directory>.

# check(NAME RC STDOUT STDERR_REGEX [INPUT text | INPUT_FILE file] [ENV cmake-E-env-args...]
#       COMMAND args...)
function(check name expected_rc expected_out expected_err)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "INPUT;INPUT_FILE" "COMMAND;ENV")
  set(input_args)
  if(DEFINED arg_INPUT_FILE)
    set(input_args INPUT_FILE "${arg_INPUT_FILE}")
  elseif(DEFINED arg_INPUT)
    file(WRITE "${WORK_DIR}/crypt_cli_input.txt" "${arg_INPUT}")
    set(input_args INPUT_FILE "${WORK_DIR}/crypt_cli_input.txt")
  endif()
  set(env_args)
  if(DEFINED arg_ENV)
    set(env_args ${CMAKE_COMMAND} -E env ${arg_ENV})
  endif()
  execute_process(COMMAND ${env_args} "${PELLORA}" ${arg_COMMAND} ${input_args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL expected_rc OR NOT out STREQUAL expected_out OR NOT err MATCHES "${expected_err}")
    message(SEND_ERROR "${name}: exit ${rc} (want ${expected_rc})\n  stdout [${out}] (want [${expected_out}])\n  stderr [${err}] (want /${expected_err}/)")
  endif()
endfunction()

set(kung_fu "1000000029C3505F571420F6402299B31A02D73A")

check("encrypt argument" 0 "${kung_fu}\n" "^$"
  COMMAND encrypt --key "Thats my Kung Fu" "Two One Nine Two")
check("encrypt stdin, CR LF removed" 0 "${kung_fu}\n" "^$"
  INPUT "Two One Nine Two\r\n" COMMAND encrypt --key "Thats my Kung Fu")
# Only one line break comes off standard input: the text keeps the second.
execute_process(COMMAND "${PELLORA}" encrypt --key "Thats my Kung Fu" "Two One Nine Two\n"
  OUTPUT_VARIABLE with_line_break)
check("encrypt stdin, only one line break removed" 0 "${with_line_break}" "^$"
  INPUT "Two One Nine Two\n\n" COMMAND encrypt --key "Thats my Kung Fu")
if(NOT with_line_break MATCHES "^11000000")
  message(SEND_ERROR "a 17-byte text should give the length field 11000000: ${with_line_break}")
endif()
check("decrypt lower case" 0 "Two One Nine Two\n" "^$"
  COMMAND decrypt --key "Thats my Kung Fu" 1000000029c3505f571420f6402299b31a02d73a)
check("decrypt stdin" 0 "Two One Nine Two\n" "^$"
  INPUT "${kung_fu}\n" COMMAND decrypt "--key=Thats my Kung Fu")
check("decrypt not hexadecimal" 2 "" "^pellora: not hexadecimal\n$" COMMAND decrypt --key k "12 34")
check("decrypt empty" 2 "" "^pellora: empty input\n$" COMMAND decrypt --key k "")
check("decrypt too short" 2 "" "^pellora: too short for a length field\n$" COMMAND decrypt --key k 0600)
check("decrypt no whole blocks" 2 "" "^pellora: no whole blocks after the length field\n$"
  COMMAND decrypt --key k 06000000AB)
check("encrypt empty" 2 "" "^pellora: empty input\n$" INPUT "\n" COMMAND encrypt --key k)
check("encrypt without key" 1 ""
  "^pellora: missing --key \\(or --key-file or --key-env\\)\nUse --help for more info.\n$"
  COMMAND encrypt text)

# The key from a file (one trailing line break removed) or from the
# environment gives what --key gives; two ways at once, an unset variable, an
# unreadable file and a zero byte in the key are refused.
file(WRITE "${WORK_DIR}/crypt_cli_key.txt" "Thats my Kung Fu\r\n")
check("encrypt --key-file" 0 "${kung_fu}\n" "^$"
  COMMAND encrypt --key-file "${WORK_DIR}/crypt_cli_key.txt" "Two One Nine Two")
check("decrypt --key-env" 0 "Two One Nine Two\n" "^$"
  ENV "PELLORA_TEST_KEY=Thats my Kung Fu"
  COMMAND decrypt --key-env PELLORA_TEST_KEY "${kung_fu}")
check("two key options" 1 "" "^pellora: only one of --key, --key-file and --key-env may be given\n"
  COMMAND encrypt --key k --key-env HOME text)
check("unset key variable" 1 "" "^pellora: environment variable PELLORA_UNSET_KEY \\(--key-env\\) is not set\n"
  ENV --unset=PELLORA_UNSET_KEY COMMAND encrypt --key-env PELLORA_UNSET_KEY text)
check("missing key file" 2 "" "^pellora: ${WORK_DIR}/no-such-key: No such file or directory\n$"
  COMMAND decrypt --key-file "${WORK_DIR}/no-such-key" "${kung_fu}")
check("key file given twice" 1 "" "^pellora: option --key-file given twice\n"
  COMMAND encrypt --key-file a --key-file b text)
check("decrypt unknown option" 1 "" "^pellora: unknown option --bogus\nUse --help for more info.\n$"
  COMMAND decrypt --key k --bogus)

# --encoding utf-8 (the default) takes the texts as UTF-8, turned into
# Windows-1252; --encoding windows-1252 passes bytes as they are. The bytes
# come from decrypt --encoding windows-1252, which prints them raw.
execute_process(COMMAND "${PELLORA}" encrypt --key k "café €" OUTPUT_VARIABLE utf8_hex)
string(STRIP "${utf8_hex}" utf8_hex)
if(NOT utf8_hex MATCHES "^06000000[0-9A-F]+$")
  message(SEND_ERROR "\"café €\" should be 6 bytes of Windows-1252: ${utf8_hex}")
endif()
check("decrypt to UTF-8" 0 "café €\n" "^$" COMMAND decrypt --key k "${utf8_hex}")
execute_process(COMMAND "${PELLORA}" decrypt --key k --encoding windows-1252 "${utf8_hex}"
  OUTPUT_FILE "${WORK_DIR}/crypt_cli_1252.txt" RESULT_VARIABLE rc)
file(READ "${WORK_DIR}/crypt_cli_1252.txt" bytes_1252 HEX)
if(NOT rc EQUAL 0 OR NOT bytes_1252 STREQUAL "636166e920800a")
  message(SEND_ERROR "decrypt --encoding windows-1252: exit ${rc}, bytes ${bytes_1252}")
endif()
check("windows-1252 bytes on standard input" 0 "${utf8_hex}\n" "^$"
  INPUT_FILE "${WORK_DIR}/crypt_cli_1252.txt" COMMAND encrypt --encoding windows-1252 --key k)
execute_process(COMMAND "${PELLORA}" encrypt --key "café €" x OUTPUT_VARIABLE utf8_key_hex)
check("windows-1252 key file" 0 "${utf8_key_hex}" "^$"
  COMMAND encrypt --encoding windows-1252 --key-file "${WORK_DIR}/crypt_cli_1252.txt" x)
check("text not UTF-8" 3 "" "^pellora: the text: invalid UTF-8 at byte offset 3\n$"
  INPUT_FILE "${WORK_DIR}/crypt_cli_1252.txt" COMMAND encrypt --key k)
check("key file not UTF-8" 1 ""
  "^pellora: ${WORK_DIR}/crypt_cli_1252.txt: invalid UTF-8 at byte offset 3\n"
  COMMAND encrypt --key-file "${WORK_DIR}/crypt_cli_1252.txt" x)
check("text beyond Windows-1252" 3 ""
  "^pellora: the text: a character Windows-1252 lacks \\(U\\+2713\\) at byte offset 2\n$"
  COMMAND encrypt --key k "a ✓")
check("key beyond Windows-1252" 1 ""
  "^pellora: value of --key: a character Windows-1252 lacks \\(U\\+03A9\\) at byte offset 0\n"
  COMMAND decrypt --key "Ω" "${utf8_hex}")
check("key variable beyond Windows-1252" 1 ""
  "^pellora: environment variable PELLORA_TEST_KEY: a character Windows-1252 lacks"
  ENV "PELLORA_TEST_KEY=Ω" COMMAND encrypt --key-env PELLORA_TEST_KEY x)
# The UTF-8 bytes of "Ω" and "✓" read as Windows-1252: "Î©" and "âœ“".
execute_process(COMMAND "${PELLORA}" encrypt --key "Î©" "âœ“" OUTPUT_VARIABLE read_as_1252)
check("windows-1252 takes any bytes" 0 "${read_as_1252}" "^$"
  COMMAND encrypt --encoding windows-1252 --key "Ω" "✓")
# The server name as the key text: FIRST?SECOND encrypted under it.
execute_process(COMMAND "${PELLORA}" encrypt --key "hôte" "1?2" OUTPUT_VARIABLE host_hex)
check("session server name as UTF-8" 0 "${host_hex}" "^$"
  COMMAND session encrypt --server-name "hôte" 1 2)
check("session server name beyond Windows-1252" 1 ""
  "^pellora: value of --server-name: a character Windows-1252 lacks"
  COMMAND session encrypt --server-name "Ω" 1 2)

# The session text is what encrypt gives for FIRST?SECOND under the server name.
execute_process(COMMAND "${PELLORA}" encrypt --key wikihost "-12?345" OUTPUT_VARIABLE session_hex)
string(STRIP "${session_hex}" session_hex)
check("session encrypt" 0 "${session_hex}\n" "^$"
  COMMAND session encrypt --server-name wikihost -12 345)
check("session decrypt" 0 "-12 345\n" "^$"
  COMMAND session decrypt --server-name wikihost "${session_hex}")
check("session decrypt under another name" 2 "-1 -1\n" "^pellora: decrypted text holds no"
  COMMAND session decrypt --server-name otherhost "${session_hex}")
check("session decrypt not hexadecimal" 2 "-1 -1\n" "^pellora: not hexadecimal\n$"
  COMMAND session decrypt --server-name wikihost xyz)
check("session encrypt bad number" 1 "" "^pellora: not a 32-bit integer: 2147483648\n"
  COMMAND session encrypt --server-name wikihost 1 2147483648)
check("session without server name" 1 "" "^pellora: missing --server-name\n"
  COMMAND session decrypt "${session_hex}")

foreach(command encrypt decrypt session)
  execute_process(COMMAND "${PELLORA}" ${command} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^Usage: pellora ${command} ")
    message(SEND_ERROR "${command} --help: exit ${rc}, output [${out}]")
  endif()
endforeach()
