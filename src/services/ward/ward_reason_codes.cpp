#include "services/ward/ward_reason_codes.h"

WardFault wardConnectionFault(int reasonCode, bool signsInWithPassword)
{
    using namespace WardReason;
    switch (reasonCode) {
    case success:
        return WardFault::none;
    case 4: // MQTT 3.1.1: bad user name or password
    case badUserNameOrPassword:
        return WardFault::wrongPassword;
    case 5: // MQTT 3.1.1: not authorised
    case notAuthorized:
        return signsInWithPassword ? WardFault::wrongPassword : WardFault::identityRefused;
    case 2: // MQTT 3.1.1: identifier rejected
    case clientIdNotValid:
    case banned:
    case badAuthenticationMethod:
    // Another client connected with this one's id: two beds (or stations) use the same ID.
    case sessionTakenOver:
        return WardFault::identityRefused;
    case 3: // MQTT 3.1.1: server unavailable
    case serverUnavailable:
    case serverBusy:
    case useAnotherServer:
    case serverMoved:
    case connectionRateExceeded:
    case quotaExceeded:
        // The broker is there but cannot take this client now: retried with back-off.
        return WardFault::unreachable;
    default:
        return WardFault::protocol;
    }
}

WardFault wardPublishFault(int reasonCode)
{
    if (!WardReason::isRefusal(reasonCode))
        return WardFault::none;
    return reasonCode == WardReason::notAuthorized ? WardFault::publishRefused
                                                   : WardFault::protocol;
}
