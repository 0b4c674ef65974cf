#include "platform/program_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace keyvora::platform {

bool load_program_module(QLibrary& module, const QString& name, QString& problem) {
    const QDir program_dir(QCoreApplication::applicationDirPath());
    QStringList failures;
    for (const QString& candidate :
         {program_dir.filePath(name),
          program_dir.filePath(QString::fromUtf8(KEYVORA_MODULE_RELATIVE_DIR) + u'/' + name),
          name}) {
        module.setFileName(candidate);
        if (module.load()) {
            return true;
        }
        failures.append(module.errorString());
    }
    problem = QStringLiteral("The program module ") + name +
              QStringLiteral(" could not be loaded: ") + failures.join(QStringLiteral("; "));
    return false;
}

}  // namespace keyvora::platform
