# gzip -9n: the most a manual page reader or the changelog's reader takes, without the
# file's name and time in the header, so the same text always gives the same bytes.
#   cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P compress.cmake
execute_process(COMMAND gzip -9n -c INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
