/*
 * Maps ward configuration problems and link faults to localized sentences, one text key per
 * enumerator, without keeping state. wardStatusText is the entry point when the link may be down:
 * it settles the one case a fault cannot express and leaves the rest to wardFaultText.
 */
#include "viewmodels/ward_texts.h"

QString wardProblemText(const WardConfigProblem &problem, const AppLocalizations &l10n)
{
    // The same subject is offered under two names because the texts use different placeholders:
    // "value" for a rejected setting, "path" for a file. Each case must pass the one its text
    // expects.
    const TextParams value{{QStringLiteral("value"), problem.subject}};
    const TextParams path{{QStringLiteral("path"), problem.subject}};
    switch (problem.error) {
    case WardConfigError::badUrl:
        return l10n.text(QStringLiteral("ward_error_bad_url"), value);
    case WardConfigError::plainNotLoopback:
        return l10n.text(QStringLiteral("ward_error_plain_not_loopback"), value);
    case WardConfigError::badWardId:
        return l10n.text(QStringLiteral("ward_error_bad_ward_id"), value);
    case WardConfigError::badBedId:
        return l10n.text(QStringLiteral("ward_error_bad_bed_id"), value);
    // From here to userWithoutPassword something is absent, so the sentences take no subject.
    case WardConfigError::missingWardId:
        return l10n.text(QStringLiteral("ward_error_missing_ward_id"));
    case WardConfigError::missingBedId:
        return l10n.text(QStringLiteral("ward_error_missing_bed_id"));
    case WardConfigError::missingCa:
        return l10n.text(QStringLiteral("ward_error_missing_ca"));
    case WardConfigError::missingIdentity:
        return l10n.text(QStringLiteral("ward_error_missing_identity"));
    case WardConfigError::certWithoutKey:
        return l10n.text(QStringLiteral("ward_error_cert_without_key"));
    case WardConfigError::userWithoutPassword:
        return l10n.text(QStringLiteral("ward_error_user_without_password"));
    case WardConfigError::fileMissing:
        return l10n.text(QStringLiteral("ward_error_file_missing"), path);
    case WardConfigError::secretNotPrivate:
        return l10n.text(QStringLiteral("ward_error_secret_not_private"), path);
    // Unlike the other rejected settings, a bad label is reported without repeating it.
    case WardConfigError::badLabel:
        return l10n.text(QStringLiteral("ward_error_bad_label"));
    }
    return {};
}

QString wardStatusText(bool connected, WardFault fault, const AppLocalizations &l10n)
{
    // Only this combination needs the flag. Disconnected with unreachable gives the unreachable
    // text, and connected with publishRefused gives the refusal, not "connected".
    if (!connected && fault == WardFault::none)
        return l10n.text(QStringLiteral("ward_connecting"));
    return wardFaultText(fault, l10n);
}

QString wardFaultText(WardFault fault, const AppLocalizations &l10n)
{
    switch (fault) {
    // Here none is taken to mean an established link. A caller that cannot rule out a link still
    // being made has to go through wardStatusText, or it would announce a connection too early.
    case WardFault::none:
        return l10n.text(QStringLiteral("ward_connected"));
    case WardFault::unreachable:
        return l10n.text(QStringLiteral("ward_fault_unreachable"));
    case WardFault::brokerNotTrusted:
        return l10n.text(QStringLiteral("ward_fault_broker_not_trusted"));
    case WardFault::certificateRefused:
        return l10n.text(QStringLiteral("ward_fault_certificate_refused"));
    case WardFault::identityRefused:
        return l10n.text(QStringLiteral("ward_fault_identity_refused"));
    case WardFault::wrongPassword:
        return l10n.text(QStringLiteral("ward_fault_wrong_password"));
    case WardFault::publishRefused:
        return l10n.text(QStringLiteral("ward_fault_publish_refused"));
    case WardFault::subscriptionRefused:
        return l10n.text(QStringLiteral("ward_fault_subscription_refused"));
    case WardFault::badLocalFiles:
        return l10n.text(QStringLiteral("ward_fault_bad_local_files"));
    case WardFault::protocol:
        return l10n.text(QStringLiteral("ward_fault_protocol"));
    }
    // No default label above, so a compiler can warn when a new fault lacks a text; a value
    // outside the enumerators gives an empty string.
    return {};
}
