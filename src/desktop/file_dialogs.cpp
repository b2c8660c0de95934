#include "desktop/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "desktop/file_filters.h"

namespace zelto {

namespace {

bool IsPattern(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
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
  if (!request.DefaultExtension.empty())
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExtension));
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
