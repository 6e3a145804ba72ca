#pragma once

#include "services/ward/ward_transport.h"

// What the broker's MQTT 5 reason codes mean for a bed or a station. Codes below 0x80 are
// successes (0x10 "no matching subscribers" included); 0x80 and above are refusals.
namespace WardReason {
inline constexpr int success = 0x00;
inline constexpr int unspecified = 0x80;
inline constexpr int unsupportedProtocolVersion = 0x84;
inline constexpr int clientIdNotValid = 0x85;
inline constexpr int badUserNameOrPassword = 0x86;
inline constexpr int notAuthorized = 0x87;
inline constexpr int serverUnavailable = 0x88;
inline constexpr int serverBusy = 0x89;
inline constexpr int banned = 0x8A;
inline constexpr int badAuthenticationMethod = 0x8C;
inline constexpr int sessionTakenOver = 0x8E;
inline constexpr int quotaExceeded = 0x97;
inline constexpr int useAnotherServer = 0x9C;
inline constexpr int serverMoved = 0x9D;
inline constexpr int connectionRateExceeded = 0x9F;

constexpr bool isRefusal(int code)
{
    return code >= 0x80;
}
} // namespace WardReason

// The fault a refused CONNACK (or a DISCONNECT the broker sends) names. `signsInWithPassword`:
// Mosquitto answers a wrong password with "not authorised", which for a client that signs in with a
// user name and password means the password. MQTT 3.1.1's return codes (1 to 5) are read too, for
// a broker that answers in that version.
WardFault wardConnectionFault(int reasonCode, bool signsInWithPassword);

// The fault of a refused PUBACK: "not authorised" means this identity may no longer publish there
// (the broker's ACL); anything else is the broker's own trouble (a quota, a malformed message).
WardFault wardPublishFault(int reasonCode);
