// Writes one value into a settings suite from a process of its own:
//   preferences_settings_writer <suite file> <key> string|int|bool <value>
#include "Velmora/Preferences/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: preferences_settings_writer <suite file> <key> string|int|bool <value>\n";
        return 2;
    }
    QVariant value;
    if (args[3] == QLatin1String("int"))
        value = args[4].toLongLong();
    else if (args[3] == QLatin1String("bool"))
        value = args[4] == QLatin1String("true");
    else
        value = args[4];
    velmora::SettingsStore store(args[1]);
    return store.setValue(args[2], value) ? 0 : 1;
}
