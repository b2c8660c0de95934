#include "desktop/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

#include "desktop/file_filters.h"

namespace zelto {

namespace {

bool IsPattern(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// The extension a type's first pattern names, in lower case: "*.3mf" ->
// "3mf", "*.glb *.gltf" -> "glb".
QString ExtensionOf(const FileFilter& filter) {
  QString first = QString::fromStdString(filter.Patterns).split(QRegularExpression("[ ;]")).front();
  return first.startsWith("*.") ? first.mid(2).toLower() : QString();
}

// A save dialog of several types (STL or 3MF): the type chosen decides the
// extension a bare name gets, and a name that ends in another type's
// extension takes the chosen one's. (Qt's own renaming would put the
// caseless glob, "[sS][tT][lL]", into the name.)
void FollowChosenType(QFileDialog& dialog, const std::vector<FileFilter>& types) {
  QStringList extensions;
  for (const FileFilter& type : types) extensions << ExtensionOf(type);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, extensions](const QString& chosen) {
                     const int index = FilterIndexOf(dialog.nameFilters(), chosen);
                     const QString extension = extensions.value(index - 1);
                     if (extension.isEmpty()) return;
                     dialog.setDefaultSuffix(extension);
                     auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                     if (!name) return;
                     const QString text = name->text();
                     const QString suffix = QFileInfo(text).suffix();
                     if (suffix.isEmpty() || suffix.size() == text.size()) return;
                     if (suffix.contains('[') || extensions.contains(suffix.toLower()))
                       name->setText(text.left(text.size() - suffix.size()) + extension);
                   });
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, FileDialogKind kind) {
  const bool save = kind == FileDialogKind::Save;
  dialog.setObjectName(save ? "saveDialog" : "openDialog");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!request.Title.empty()) dialog.setWindowTitle(QString::fromStdString(request.Title));

  const QStringList filters = QtNameFilters(request.Filters);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) {
    const int initial =
        std::clamp(request.InitialFilter <= 0 ? 1 : request.InitialFilter, 1, int(filters.size()));
    dialog.selectNameFilter(filters[initial - 1]);
  }

  const QString directory = request.InitialDirectory.empty()
                                ? QDir::currentPath()
                                : QString::fromStdString(request.InitialDirectory);
  dialog.setDirectory(directory);
  // Only a saved file gets the type's extension added: an opened file is
  // the one whose name was typed.
  if (save && !request.DefaultExtension.empty())
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExtension));
  if (save && request.Filters.size() > 1) FollowChosenType(dialog, request.Filters);
  if (!request.InitialName.empty() && !IsPattern(request.InitialName))
    dialog.selectFile(QString::fromStdString(request.InitialName));
}

std::optional<FileChoice> RunFileDialog(QWidget* parent, const FileDialogRequest& request,
                                        FileDialogKind kind, const ModalRunner& run) {
  QFileDialog dialog(parent);
  PrepareFileDialog(dialog, request, kind);
  if (run(dialog) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;

  FileChoice choice;
  choice.Path = QFileInfo(chosen.front()).absoluteFilePath().toStdString();
  choice.Filter = FilterIndexOf(dialog.nameFilters(), dialog.selectedNameFilter());
  return choice;
}

}  // namespace zelto
