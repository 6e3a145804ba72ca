/*
 * Turns stored ward settings into a connection configuration, checks it, and derives from it the
 * topics, client id and URL used with the broker. Text is trimmed and copied first, then the URL
 * is parsed into host, port and TLS flag, and validation of the whole comes last, since it
 * compares fields with one another and looks at the files they name. Checks return the first
 * problem found, or nothing when all is well. The topic and client id builders check nothing
 * themselves, so they count on ids that passed validation.
 */
#include "services/ward/ward_config.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Counted in UTF-16 units, as QString::size() does, so a character outside the basic plane uses
// two of the 64.
constexpr int maxLabelLength = 64;

std::optional<WardConfigProblem> checkPlainFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return WardConfigProblem{WardConfigError::fileMissing, path};
    return std::nullopt;
}

} // namespace

QByteArray WardConfig::topic(const char *leaf) const
{
    // The id pattern admits no '/', '+' or '#', so a valid id can't add a topic level or act as a
    // wildcard, and its ASCII characters survive toLatin1() unchanged.
    return "varnelo/v1/" + wardId.toLatin1() + '/' + bedId.toLatin1() + '/' + leaf;
}

QByteArray WardConfig::clientId() const
{
    // The same ward and bed give the same id on every run; a broker finds a client's kept session
    // by this id.
    return "varnelo-" + wardId.toLatin1() + '-' + bedId.toLatin1();
}

QString WardConfig::url() const
{
    const QString shownHost
        = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://")) + shownHost
           + QLatin1Char(':') + QString::number(port);
}

bool isValidWardId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return pattern.match(id).hasMatch();
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // No name is looked up: text that isn't a literal address gives a null address and counts as
    // not loopback, whatever it might resolve to.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Writes to config only after every check has passed, so a refused URL leaves host, port and TLS
// flag as they were.
std::optional<WardConfigProblem> applyWardUrl(const QString &text, WardConfig &config)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QStringLiteral("mqtts");
    if (!url.isValid() || (!tls && scheme != QStringLiteral("mqtt")) || url.host().isEmpty()
        || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QStringLiteral("/"))
        || url.hasQuery() || url.hasFragment())
        return WardConfigProblem{WardConfigError::badUrl, text};
    if (!tls && !isLoopbackHost(url.host()))
        return WardConfigProblem{WardConfigError::plainNotLoopback, text};
    // The default applies only when the URL names no port; an explicit 0 is kept by QUrl and
    // refused below.
    const int port = url.port(tls ? WardConfig::defaultTlsPort : WardConfig::defaultPlainPort);
    if (port <= 0 || port > 65535)
        return WardConfigProblem{WardConfigError::badUrl, text};
    config.host = url.host();
    config.port = quint16(port);
    config.tls = tls;
    return std::nullopt;
}

std::optional<WardConfigProblem> checkSecretFile(const QString &path)
{
    if (const auto missing = checkPlainFile(path))
        return missing;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One group or other bit is enough to refuse: mode 0640 fails on group read, 0600 passes.
    if (QFileInfo(path).permissions() & others)
        return WardConfigProblem{WardConfigError::secretNotPrivate, path};
    return std::nullopt;
}

std::optional<WardConfigProblem> validateWardConfig(const WardConfig &config)
{
    if (config.host.isEmpty())
        return WardConfigProblem{WardConfigError::badUrl, config.host};
    if (!config.tls && !isLoopbackHost(config.host))
        return WardConfigProblem{WardConfigError::plainNotLoopback, config.url()};
    if (config.wardId.isEmpty())
        return WardConfigProblem{WardConfigError::missingWardId, {}};
    if (!isValidWardId(config.wardId))
        return WardConfigProblem{WardConfigError::badWardId, config.wardId};
    if (config.bedId.isEmpty())
        return WardConfigProblem{WardConfigError::missingBedId, {}};
    if (!isValidWardId(config.bedId))
        return WardConfigProblem{WardConfigError::badBedId, config.bedId};
    if (config.bedLabel.size() > maxLabelLength
        || std::any_of(config.bedLabel.cbegin(), config.bedLabel.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; }))
        return WardConfigProblem{WardConfigError::badLabel, config.bedLabel};
    // Both or neither: the comparison is true when exactly one of the two is set.
    if (config.certFile.isEmpty() != config.keyFile.isEmpty())
        return WardConfigProblem{WardConfigError::certWithoutKey, {}};
    if (config.user.isEmpty() != config.passwordFile.isEmpty())
        return WardConfigProblem{WardConfigError::userWithoutPassword, {}};
    if (config.tls) {
        if (config.caFile.isEmpty())
            return WardConfigProblem{WardConfigError::missingCa, {}};
        // With TLS, either a certificate or a user will do; the pair checks above ensure that each
        // comes with its key or password file.
        if (config.certFile.isEmpty() && config.user.isEmpty())
            return WardConfigProblem{WardConfigError::missingIdentity, {}};
        if (const auto problem = checkPlainFile(config.caFile))
            return problem;
    }
    if (!config.certFile.isEmpty()) {
        if (const auto problem = checkPlainFile(config.certFile))
            return problem;
        if (const auto problem = checkSecretFile(config.keyFile))
            return problem;
    }
    if (!config.passwordFile.isEmpty()) {
        if (const auto problem = checkSecretFile(config.passwordFile))
            return problem;
    }
    return std::nullopt;
}

std::optional<WardConfigProblem> wardConfigFromSettings(const WardSettings &stored,
                                                        WardConfig &config)
{
    config.wardId = stored.wardId.trimmed();
    config.bedId = stored.bedId.trimmed();
    config.bedLabel = stored.bedLabel;
    config.caFile = stored.caFile.trimmed();
    config.certFile = stored.certFile.trimmed();
    config.keyFile = stored.keyFile.trimmed();
    config.user = stored.user.trimmed();
    config.passwordFile = stored.passwordFile.trimmed();
    if (stored.url.trimmed().isEmpty())
        return std::nullopt;
    if (const auto problem = applyWardUrl(stored.url, config)) {
        // The other fields are already filled in, so the host is emptied to keep a caller from
        // connecting to an earlier one after a refused URL.
        config.host.clear();
        return problem;
    }
    return std::nullopt;
}

std::optional<WardConfigProblem> wardSettingsProblem(const WardSettings &stored)
{
    WardConfig config;
    if (const auto problem = wardConfigFromSettings(stored, config))
        return problem;
    // A configuration that isn't enabled is no problem, even if its ids or files are incomplete.
    if (!config.isEnabled())
        return std::nullopt;
    return validateWardConfig(config);
}
