/*
 * Runs the radius, rendering and display dialogs over state structures owned by the caller. Each
 * function fills the controls from the state, hands the dialog to the runner and reports whether
 * it was accepted. The radius dialog changes its state while the user scrolls, whereas the other
 * two copy the controls back after acceptance. Controls are looked up by id, and one that is not
 * found is skipped.
 */
#include "desktop/option_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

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

}  // namespace zelto
