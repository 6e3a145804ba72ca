/*
 * Defines the ward options and turns a parsed line into settings. wardCommandLine() bundles
 * options() and check(); check() refuses bad values, and the later readers convert without
 * reporting, so they rely on it having run. wardChoice() lays the line over the stored settings
 * through wardConfigFromLine() and validates the result, while wantsHeadless() and wantsStation()
 * scan the raw arguments without a parser.
 */
#include "app/ward_command_line.h"

#include <cstring>

namespace {

// Each name serves both to declare its option and to read it, so the two cannot drift apart.
const QString headlessName = QStringLiteral("headless");
const QString wardName = QStringLiteral("ward");
const QString wardIdName = QStringLiteral("ward-id");
const QString bedName = QStringLiteral("bed");
const QString bedLabelName = QStringLiteral("bed-label");
const QString caName = QStringLiteral("ward-ca");
const QString certName = QStringLiteral("ward-cert");
const QString keyName = QStringLiteral("ward-key");
const QString userName = QStringLiteral("ward-user");
const QString passwordFileName = QStringLiteral("ward-password-file");
const QString turnHoldName = QStringLiteral("turn-hold");
const QString stationName = QStringLiteral("station");
const QString bedsName = QStringLiteral("beds");
// Upper bound of --beds, inclusive: 200 passes check(), 201 and 0 do not.
constexpr int maxSyntheticBeds = 200;

constexpr int maxTurnHoldSeconds = 600;

QList<QCommandLineOption> options(const AppLocalizations &l10n)
{
    auto text = [&](const char *key) { return l10n.text(QLatin1String(key)); };
    return {
        QCommandLineOption(headlessName, text("cli_option_headless")),
        QCommandLineOption(wardName, text("cli_option_ward"), text("cli_value_ward_url")),
        QCommandLineOption(wardIdName, text("cli_option_ward_id"), text("cli_value_id")),
        QCommandLineOption(bedName, text("cli_option_bed"), text("cli_value_id")),
        QCommandLineOption(bedLabelName, text("cli_option_bed_label"), text("cli_value_text")),
        QCommandLineOption(caName, text("cli_option_ward_ca"), text("cli_value_file")),
        QCommandLineOption(certName, text("cli_option_ward_cert"), text("cli_value_file")),
        QCommandLineOption(keyName, text("cli_option_ward_key"), text("cli_value_file")),
        QCommandLineOption(userName, text("cli_option_ward_user"), text("cli_value_name")),
        QCommandLineOption(passwordFileName, text("cli_option_ward_password_file"),
                           text("cli_value_file")),
        QCommandLineOption(turnHoldName, text("cli_option_turn_hold"), QStringLiteral("s")),
        QCommandLineOption(stationName, text("cli_option_station")),
        QCommandLineOption(bedsName, text("cli_option_station_beds"), text("cli_value_count")),
    };
}

// What the line alone can be checked for: the syntax of the address and IDs. Whether the whole
// configuration (with the stored settings and the files) is usable is decided at start.
std::optional<QString> check(const QCommandLineParser &parser, const AppLocalizations &l10n)
{
    // applyWardUrl() writes into a throwaway configuration; only its verdict is used here.
    if (parser.isSet(wardName)) {
        WardConfig probe;
        if (const auto problem = applyWardUrl(parser.value(wardName), probe))
            return wardProblemText(*problem, l10n);
    }
    // An ID that is not given is not checked here; one given as empty text is, since isSet() is
    // then true.
    if (parser.isSet(wardIdName) && !isValidWardId(parser.value(wardIdName)))
        return wardProblemText({WardConfigError::badWardId, parser.value(wardIdName)}, l10n);
    if (parser.isSet(bedName) && !isValidWardId(parser.value(bedName)))
        return wardProblemText({WardConfigError::badBedId, parser.value(bedName)}, l10n);
    if (parser.isSet(turnHoldName)) {
        bool ok = false;
        const int seconds = parser.value(turnHoldName).toInt(&ok);
        // toInt() gives 0 and clears ok for text such as "abc" or "1.5", so these are refused like
        // a typed 0. The upper bound is inclusive: 600 passes, 601 does not.
        if (!ok || seconds < 1 || seconds > maxTurnHoldSeconds)
            return l10n.text(QStringLiteral("cli_error_turn_hold"),
                             {{QStringLiteral("value"), parser.value(turnHoldName)}});
    }
    if (parser.isSet(bedsName)) {
        bool ok = false;
        const int beds = parser.value(bedsName).toInt(&ok);
        if (!ok || beds < 1 || beds > maxSyntheticBeds)
            return l10n.text(QStringLiteral("cli_error_station_beds"),
                             {{QStringLiteral("value"), parser.value(bedsName)}});
    }
    return std::nullopt;
}

} // namespace

CommandLineExtension wardCommandLine()
{
    CommandLineExtension extension;
    extension.options = options;
    extension.check = check;
    return extension;
}

bool wantsHeadless(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        // After a bare -- everything is a plain argument, so in "-- --headless" the word no longer
        // counts as the option.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--headless") == 0)
            return true;
    }
    return false;
}

bool wantsStation(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--station") == 0)
            return true;
    }
    return false;
}

std::optional<int> syntheticBedsFromLine(const QCommandLineParser &parser)
{
    if (!parser.isSet(bedsName))
        return std::nullopt;
    // check() has bounded the number; unchecked text that is no number would give 0.
    return parser.value(bedsName).toInt();
}

WardConfig wardConfigFromLine(const QCommandLineParser &parser, WardConfig config)
{
    // Without --ward the address in config stays. The problem of a malformed one is reported by
    // check(), not here.
    if (parser.isSet(wardName))
        applyWardUrl(parser.value(wardName), config);
    // An option given with an empty value still counts as given and clears the stored field.
    auto take = [&parser](const QString &name, QString &field) {
        if (parser.isSet(name))
            field = parser.value(name);
    };
    take(wardIdName, config.wardId);
    take(bedName, config.bedId);
    take(bedLabelName, config.bedLabel);
    take(caName, config.caFile);
    // An identity given on the line replaces the stored one entirely: a certificate from the
    // settings must not pair with a user name from the line.
    if (parser.isSet(certName) || parser.isSet(keyName) || parser.isSet(userName)
        || parser.isSet(passwordFileName)) {
        // value() is empty for an option not given: with --ward-user alone, the stored
        // certificate, key and password file are all cleared.
        config.certFile = parser.value(certName);
        config.keyFile = parser.value(keyName);
        config.user = parser.value(userName);
        config.passwordFile = parser.value(passwordFileName);
    }
    return config;
}

WardChoice wardChoice(const QCommandLineParser &parser, const WardSettings &stored)
{
    WardChoice choice;
    // --turn-hold, --beds, --station and --headless are left out: they do not change the ward
    // configuration.
    for (const QString *name : {&wardName, &wardIdName, &bedName, &bedLabelName, &caName,
                                &certName, &keyName, &userName, &passwordFileName}) {
        if (parser.isSet(*name))
            choice.fromLine = true;
    }
    WardConfig config;
    const std::optional<WardConfigProblem> storedProblem = wardConfigFromSettings(stored, config);
    choice.config = wardConfigFromLine(parser, config);
    // A stored address that does not read matters only when the line does not replace it.
    if (storedProblem && !parser.isSet(wardName))
        choice.problem = storedProblem;
    else if (choice.config.isEnabled())
        choice.problem = validateWardConfig(choice.config);
    // With no address and no stored problem, neither branch applies and problem stays empty. An
    // unreadable stored address with only --ward-id on the line keeps the stored problem; adding
    // --ward drops it, and the merged configuration is validated instead.
    return choice;
}

std::optional<std::chrono::milliseconds> turnHoldFromLine(const QCommandLineParser &parser)
{
    if (!parser.isSet(turnHoldName))
        return std::nullopt;
    // Whole seconds widen to milliseconds without loss: "5" becomes 5000 ms.
    return std::chrono::seconds(parser.value(turnHoldName).toInt());
}
