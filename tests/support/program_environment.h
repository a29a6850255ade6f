#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment the real program runs in under a test: offscreen, with
// `configHome` (a temporary folder of the test's own) as its configuration
// folder, so that it neither reads the developer's settings nor writes them.
inline QProcessEnvironment programEnvironment(const QString &configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return env;
}
