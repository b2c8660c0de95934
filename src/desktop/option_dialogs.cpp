#include "desktop/option_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "desktop/resource_dialog.h"
#include "desktop/scroll_actions.h"

namespace zelto {

namespace {

// The range has to come before the value, because Qt clamps a value to the current range: with a
// fresh bar's 0 to 99, a position of 150 would become 99.
void ShowBar(QScrollBar& bar, const DialogScrollBar& state) {
  bar.setRange(state.Min, state.Max);
  bar.setSingleStep(state.LineStep);
  bar.setPageStep(state.PageStep);
  bar.setValue(state.Position);
}

// Every action of a radius bar goes through the dialog state, which decides
// the bar's new position; the read-out follows.
void FollowRadiusBar(ResourceDialog& dialog, RadiusDialogState& state, int barId, int readoutId) {
  auto* bar = dialog.ControlAs<QScrollBar>(barId);
  auto* readout = dialog.ControlAs<QLabel>(readoutId);
  if (!bar || !readout) return;
  // The handlers below copy this lambda, but the copies still refer to the caller's state, so they
  // read the position as it is after each scroll.
  const auto position = [&state, barId] {
    return barId == kAtomBar ? state.AtomBar.Position : state.BondBar.Position;
  };
  const auto readoutText = [&state, barId] {
    return QString::fromStdString(barId == kAtomBar ? state.AtomReadout : state.BondReadout);
  };
  readout->setText(readoutText());
  const auto apply = [=, &state](ScrollCode code) {
    ScrollRadiusDialog(state, barId, code, bar->sliderPosition());
    // Inside actionTriggered the new slider position is what Qt commits.
    bar->setSliderPosition(position());
    readout->setText(readoutText());
  };
  // An action without a scroll code is passed over here; if Qt then changes the value, the
  // valueChanged handler below picks it up.
  QObject::connect(bar, &QScrollBar::actionTriggered, &dialog, [=](int action) {
    if (const auto code = ScrollCodeForAction(action)) apply(*code);
  });
  QObject::connect(bar, &QScrollBar::sliderReleased, &dialog, [=, &state] {
    ScrollRadiusDialog(state, barId, ScrollCode::ThumbPosition, bar->sliderPosition());
    bar->setValue(position());
    readout->setText(readoutText());
  });
  // A value Qt sets without an action ("Scroll here" in the bar's context
  // menu) is a thumb position for the dialog state as well.
  QObject::connect(bar, &QScrollBar::valueChanged, &dialog, [=, &state](int value) {
    // This also ends the recursion: if 37 arrives and the state settles on 35, the setValue below
    // emits 35, which matches the state and returns here.
    if (value == position()) return;
    ScrollRadiusDialog(state, barId, ScrollCode::ThumbPosition, value);
    bar->setValue(position());
    readout->setText(readoutText());
  });
}

}  // namespace

// The state keeps the scrolled values even when this returns false, so a caller that wants cancel
// to undo them must work on a copy.
bool RunRadiusDialog(QWidget* parent, RadiusDialogState& state, const ModalRunner& run) {
  ResourceDialog dialog(DialogLayout(state.Cpk ? kCpkRadiusDialog : kRadiusDialog), parent);
  // The bars are filled before they are hooked up, so setting the initial values does not count as
  // scrolling.
  if (auto* bar = dialog.ControlAs<QScrollBar>(kAtomBar)) ShowBar(*bar, state.AtomBar);
  if (auto* bar = dialog.ControlAs<QScrollBar>(kBondBar)) ShowBar(*bar, state.BondBar);
  FollowRadiusBar(dialog, state, kAtomBar, kAtomReadout);
  FollowRadiusBar(dialog, state, kBondBar, kBondReadout);
  return run(dialog) == QDialog::Accepted;
}

bool RunRenderingDialog(QWidget* parent, RenderingDialogState& state, const ModalRunner& run) {
  ResourceDialog dialog(DialogLayout(kRenderingDialog), parent);
  // The order matches the indexes of BondMaterial: 0 is copper, 1 silver, 2 gold. BondMaterial
  // must not have more entries than this array.
  const int radios[] = {kCopperButton, kSilverButton, kGoldButton};
  for (size_t i = 0; i < state.BondMaterial.size(); ++i)
    if (auto* radio = dialog.ControlAs<QRadioButton>(radios[i]))
      radio->setChecked(state.BondMaterial[i]);
  if (auto* box = dialog.ControlAs<QCheckBox>(kCastShadowBox)) box->setChecked(state.CastShadow);
  if (auto* box = dialog.ControlAs<QCheckBox>(kRecvShadowBox)) box->setChecked(state.RecvShadow);
  if (auto* box = dialog.ControlAs<QCheckBox>(kMaterialDefinitionsBox))
    box->setChecked(state.MaterialDefinitions);
  if (auto* box = dialog.ControlAs<QCheckBox>(kBondColoursBox))
    box->setChecked(state.BondColoursByAtoms);
  if (auto* box = dialog.ControlAs<QCheckBox>(kInstancingBox)) box->setChecked(state.Instancing);
  // Cancelling leaves here before any write, so the state stays as it was.
  if (run(dialog) != QDialog::Accepted) return false;

  for (size_t i = 0; i < state.BondMaterial.size(); ++i)
    if (auto* radio = dialog.ControlAs<QRadioButton>(radios[i]))
      state.BondMaterial[i] = radio->isChecked();
  if (auto* box = dialog.ControlAs<QCheckBox>(kCastShadowBox)) state.CastShadow = box->isChecked();
  if (auto* box = dialog.ControlAs<QCheckBox>(kRecvShadowBox)) state.RecvShadow = box->isChecked();
  if (auto* box = dialog.ControlAs<QCheckBox>(kMaterialDefinitionsBox))
    state.MaterialDefinitions = box->isChecked();
  if (auto* box = dialog.ControlAs<QCheckBox>(kBondColoursBox))
    state.BondColoursByAtoms = box->isChecked();
  if (auto* box = dialog.ControlAs<QCheckBox>(kInstancingBox)) state.Instancing = box->isChecked();
  return true;
}

bool RunDisplayDialog(QWidget* parent, DisplayDialogState& state, const ModalRunner& run) {
  ResourceDialog dialog(DialogLayout(kDisplayDialog), parent);
  // Both pointers are looked up once and used before and after the run; the dialog outlives both
  // uses.
  auto* hydrogens = dialog.ControlAs<QCheckBox>(kShowHydrogensBox);
  auto* unbonded = dialog.ControlAs<QCheckBox>(kShowUnbondedBox);
  if (hydrogens) hydrogens->setChecked(state.ShowHydrogens);
  if (unbonded) unbonded->setChecked(state.ShowUnbonded);
  if (run(dialog) != QDialog::Accepted) return false;
  if (hydrogens) state.ShowHydrogens = hydrogens->isChecked();
  if (unbonded) state.ShowUnbonded = unbonded->isChecked();
  return true;
}

namespace {

QDoubleSpinBox* Millimetres(QWidget* parent, const char* name, double lo, double hi, int decimals,
                            double value, const QString& suffix = " mm") {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  box->setRange(lo, hi);
  box->setDecimals(decimals);
  box->setSingleStep(decimals > 1 ? 0.05 : 1);
  box->setSuffix(suffix);
  box->setValue(value);
  return box;
}

QDialogButtonBox* OkCancel(QDialog& dialog, const QString& ok) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

bool RunPrintDialog(QWidget* parent, PrintDialogState& state, const ModalRunner& run) {
  const PrintLimits& l = kPrintLimits;
  QDialog dialog(parent);
  dialog.setObjectName("printDialog");
  dialog.setWindowTitle("Save for 3-D printing");
  auto* form = new QFormLayout;
  auto* byScale = new QRadioButton("&Scale:", &dialog);
  byScale->setObjectName("byScale");
  auto* bySize = new QRadioButton("&Longest side:", &dialog);
  bySize->setObjectName("bySize");
  auto* scale = Millimetres(&dialog, "scale", l.MinScale, l.MaxScale, 2, state.MmPerAngstrom,
                            QString::fromUtf8(" mm per \u00c5ngstr\u00f6m"));
  auto* side =
      Millimetres(&dialog, "longestSide", l.MinSideMm, l.MaxSideMm, 1, state.LongestSideMm);
  form->addRow(byScale, scale);
  form->addRow(bySize, side);
  (state.BySize ? bySize : byScale)->setChecked(true);
  scale->setEnabled(!state.BySize);
  side->setEnabled(state.BySize);
  QObject::connect(bySize, &QRadioButton::toggled, &dialog, [=](bool on) {
    side->setEnabled(on);
    scale->setEnabled(!on);
  });
  auto* thickness =
      Millimetres(&dialog, "minThickness", 0, l.MaxThicknessMm, 2, state.MinThicknessMm);
  thickness->setToolTip("Bonds thinner than this are thickened to it");
  form->addRow("&Minimum thickness:", thickness);
  auto* detail = Millimetres(&dialog, "detail", l.MinDetailMm, l.MaxDetailMm, 2, state.DetailMm);
  detail->setToolTip("The size of the surface's voxels; coarsened to stay within the triangles");
  form->addRow("&Detail:", detail);
  auto* triangles = new QSpinBox(&dialog);
  triangles->setObjectName("maxTriangles");
  triangles->setRange(int(l.MinTriangles), int(l.MaxTriangles));
  triangles->setGroupSeparatorShown(true);
  triangles->setSingleStep(100'000);
  triangles->setValue(int(std::clamp(state.MaxTriangles, l.MinTriangles, l.MaxTriangles)));
  form->addRow("Most &triangles:", triangles);
  auto* keep = new QCheckBox("&Keep unbonded atoms and loose pieces", &dialog);
  keep->setObjectName("keepUnbonded");
  keep->setToolTip("Left out by default: they would fall off the print");
  keep->setChecked(state.KeepUnbonded);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(keep);
  layout->addWidget(OkCancel(dialog, "Save"));
  if (run(dialog) != QDialog::Accepted) return false;
  state.BySize = bySize->isChecked();
  state.MmPerAngstrom = scale->value();
  state.LongestSideMm = side->value();
  state.MinThicknessMm = thickness->value();
  state.DetailMm = detail->value();
  state.MaxTriangles = uint64_t(triangles->value());
  state.KeepUnbonded = keep->isChecked();
  return true;
}

bool RunPartDialog(QWidget* parent, PartDialogState& state, const ModalRunner& run) {
  QDialog dialog(parent);
  dialog.setObjectName("partDialog");
  dialog.setWindowTitle("Choose Model or Record");
  auto* number = new QSpinBox(&dialog);
  number->setObjectName("part");
  number->setRange(1, std::max(1, state.Count));
  number->setValue(std::clamp(state.Chosen, 1, std::max(1, state.Count)));
  number->setSuffix(QString(" of %1").arg(state.Count));
  auto* form = new QFormLayout;
  form->addRow(state.Records ? "&Record:" : "&Model:", number);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(OkCancel(dialog, "Show"));
  if (run(dialog) != QDialog::Accepted) return false;
  state.Chosen = number->value();
  return true;
}

bool RunSelectionDialog(QWidget* parent, SelectionDialogState& state, const ModalRunner& run) {
  QDialog dialog(parent);
  dialog.setObjectName("selectionDialog");
  dialog.setWindowTitle("Select Atoms");
  auto* selection = new QComboBox(&dialog);
  selection->setObjectName("selection");
  selection->setEditable(true);
  selection->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& recent : state.Recent) selection->addItem(QString::fromStdString(recent));
  selection->setEditText(QString::fromStdString(state.Text));
  // Room for a selection of some length, whatever the font.
  selection->setMinimumContentsLength(40);
  selection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* label = new QLabel("&Atoms to show:", &dialog);
  label->setBuddy(selection);
  auto* problem = new QLabel(&dialog);
  problem->setObjectName("selectionProblem");
  problem->setWordWrap(true);
  problem->setStyleSheet("color: #B00020");
  problem->setVisible(!state.Problem.empty());
  problem->setText(QString::fromStdString(state.Problem));
  auto* words = new QLabel(QString::fromStdString(state.Words), &dialog);
  words->setObjectName("selectionWords");
  words->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText("Select");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    state.Text = selection->currentText().toStdString();
    if (!state.Check || state.Check(state)) {
      dialog.accept();
      return;
    }
    problem->setText(QString::fromStdString(state.Problem));
    problem->setVisible(true);
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(selection);
  layout->addWidget(problem);
  layout->addWidget(words);
  layout->addWidget(buttons);
  if (run(dialog) != QDialog::Accepted) return false;
  state.Text = selection->currentText().toStdString();
  return true;
}

std::optional<Rgb> RunColourDialog(QWidget* parent, Rgb initial, const QString& title,
                                   const ModalRunner& run) {
  QColorDialog dialog(QColor(initial.R, initial.G, initial.B), parent);
  dialog.setObjectName("colourDialog");
  dialog.setWindowTitle(title);
  if (run(dialog) != QDialog::Accepted) return std::nullopt;
  const QColor colour = dialog.selectedColor();
  if (!colour.isValid()) return std::nullopt;
  return Rgb{uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue())};
}

}  // namespace zelto
