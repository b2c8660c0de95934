// Files from the command line.
#include "desktop/command_line.h"

#include <QCoreApplication>
#include <QProcess>

namespace zelto {

void OpenCommandLineFiles(ZeltoApp& app, const QStringList& files,
                          const std::function<void(const QString& file)>& startWindow) {
  if (files.isEmpty()) return;
  for (qsizetype i = 1; i < files.size(); ++i) startWindow(files[i]);
  app.OpenDroppedFile(files.front().toStdString());
}

void StartWindowOn(const QString& file) {
  QProcess::startDetached(QCoreApplication::applicationFilePath(), {file});
}

}  // namespace zelto
