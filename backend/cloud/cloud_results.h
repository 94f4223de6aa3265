/*
 * Turns the outcomes of back-end operations into text and back. The two-valued enums share one
 * pair of helpers in detail, so ToName and FromName agree on the spelling; WriteUserResult adds
 * its third name in its own ToName overload and FromName specialization. Zero is Error throughout,
 * so a value-initialized result reads as a failure.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarzel {

// The result of every back-end operation; stored and compared by name.
enum class LoginResult : std::int32_t { Error = 0, Successfull = 1 };
enum class RegisterResult : std::int32_t { Error = 0, Successfull = 1 };
// NameTaken: the server keeps the user name for another account; repeating cannot help.
enum class WriteUserResult : std::int32_t { Error = 0, Successfull = 1, NameTaken = 2 };
enum class ReadUserResult : std::int32_t { Error = 0, Successfull = 1 };
enum class GetUsersResult : std::int32_t { Error = 0, Successfull = 1 };
enum class UpdateData : std::int32_t { Error = 0, Successfull = 1 };
enum class AvatarResult : std::int32_t { Error = 0, Successfull = 1 };
enum class CoinResult : std::int32_t { Error = 0, Successfull = 1 };

namespace detail {
// The double l matches the enumerator and the text ResultFromName compares with; changing it on
// one side only would break the round trip.
inline std::string ResultName(bool success) {
  return success ? "Successfull" : "Error";
}
// The match is exact and case-sensitive: "error" or an empty name gives nullopt, not Error.
template <typename E>
std::optional<E> ResultFromName(std::string_view name) {
  if (name == "Successfull")
    return E::Successfull;
  if (name == "Error")
    return E::Error;
  return std::nullopt;
}
}  // namespace detail

inline std::string ToName(LoginResult r) {
  return detail::ResultName(r == LoginResult::Successfull);
}
inline std::string ToName(RegisterResult r) {
  return detail::ResultName(r == RegisterResult::Successfull);
}
inline std::string ToName(WriteUserResult r) {
  // Tested first because ResultName knows only success or not, and would turn NameTaken into
  // "Error".
  if (r == WriteUserResult::NameTaken)
    return "NameTaken";
  return detail::ResultName(r == WriteUserResult::Successfull);
}
inline std::string ToName(ReadUserResult r) {
  return detail::ResultName(r == ReadUserResult::Successfull);
}
inline std::string ToName(GetUsersResult r) {
  return detail::ResultName(r == GetUsersResult::Successfull);
}
inline std::string ToName(UpdateData r) {
  return detail::ResultName(r == UpdateData::Successfull);
}
inline std::string ToName(AvatarResult r) {
  return detail::ResultName(r == AvatarResult::Successfull);
}
inline std::string ToName(CoinResult r) {
  return detail::ResultName(r == CoinResult::Successfull);
}

// FromName<LoginResult>("Successfull") and so on.
template <typename E>
std::optional<E> FromName(std::string_view name) {
  return detail::ResultFromName<E>(name);
}
// Without this specialization "NameTaken" would come back as nullopt. A full specialization is an
// ordinary function, so it needs inline to sit in a header.
template <>
inline std::optional<WriteUserResult> FromName<WriteUserResult>(std::string_view name) {
  if (name == "NameTaken")
    return WriteUserResult::NameTaken;
  return detail::ResultFromName<WriteUserResult>(name);
}

}  // namespace quarzel
