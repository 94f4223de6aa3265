# The game's own decoders of what it reads from disk and from others: the settings file,
# the kept sign-in, the payment platform's answers, other players' cloud records and the
# room service's messages during an online match.
quarzel_fuzz_target(settings_file LIBS quarzel_platform MAX_LEN 8192)
quarzel_fuzz_target(session_file LIBS quarzel_platform MAX_LEN 4096)
quarzel_fuzz_target(payment_answers LIBS quarzel_backend MAX_LEN 4096)
quarzel_fuzz_target(cloud_records LIBS quarzel_backend MAX_LEN 16384)
quarzel_fuzz_target(room_device LIBS quarzel_online MAX_LEN 65536 TIMEOUT 30)
