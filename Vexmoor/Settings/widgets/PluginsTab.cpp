/*
 * Builds the plug-ins settings page: where ↩ inserts, a search that adds plug-ins to the
 * favorites, the favorites with reorder, hide and remove, the hidden plug-ins, and the chains with
 * edit and delete, New Chain and Save Inserts as Chain. Changes to the settings model rebuild the
 * whole form; changes to the tab model instead schedule refreshSheets, which opens, updates or
 * closes the chain editor sheet, the naming prompt sheet and the chain deletion question to match
 * it. Buttons only change the tab model or the settings model, and the form or sheets follow. The
 * sheets are children of the tab, not of the form's content.
 */
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/DialogEdge.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/widgets/ChainEditorView.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"
#include "Vexmoor/Settings/widgets/ReorderButtons.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace vexmoor {
namespace {

QString pluginsTabText(const std::string& text) { return QString::fromStdString(text); }

// A row of the form: an item's label stretched, then the row's controls.
QHBoxLayout* pluginsTabRow(SettingsFormBuilder& form, const std::string& symbol, const PluginsTab::ItemRow& shown) {
    // The row widget belongs to the form's content; callers add their controls to the returned
    // layout and use its parentWidget() as their owner.
    auto* row = new QWidget(form.content());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new ItemRowLabel(symbol, shown.title, shown.subtitle, shown.isMissing, row), 1, Qt::AlignVCenter);
    form.widget(row);
    return layout;
}

QPushButton* pluginsTabButton(const std::string& text, QWidget* parent) {
    auto* button = new QPushButton(pluginsTabText(text), parent);
    button->setFont(AppStyle::font(ControlStyle::bodySize, FontWeight::regular));
    return button;
}

// A sheet over the tab: window-modal, as large as its one view.
QDialog* pluginsTabSheet(QWidget* parent, QWidget*& content, const std::function<QWidget*(QDialog*)>& make) {
    auto* sheet = new QDialog(parent);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content = make(sheet);
    layout->addWidget(content);
    sheet->setWindowModality(Qt::WindowModal);
    DialogEdge::add(*sheet);
    return sheet;
}

}  // namespace

PluginsTab::PluginsTab(std::shared_ptr<SettingsModel> model, Executor& executor, QWidget* parent)
    : SettingsFormPage(parent), model_(std::move(model)), state_(model_->pluginsTab()), executor_(executor) {
    // Settings-model fields rebuild the form, while tab-model fields only refresh the sheets.
    for (auto field : {SettingsModel::Field::settings, SettingsModel::Field::library, SettingsModel::Field::chains,
                       SettingsModel::Field::directory, SettingsModel::Field::indexRevision,
                       SettingsModel::Field::hasSelectedTrack, SettingsModel::Field::runningJobs})
        modelSubscriptions_.push_back(model_->observe(field, [this] { scheduleRebuild(); }));
    for (auto field : {PluginsTabModel::Field::editor, PluginsTabModel::Field::isNamingInserts,
                       PluginsTabModel::Field::insertsName, PluginsTabModel::Field::chainPendingDeletion})
        tabSubscriptions_.push_back(state_.observe(field, [this] { scheduleSheets(); }));
    rebuild();
    // Once the tab is in its window: a sheet kept from before shows again.
    scheduleSheets();
}

// Disconnecting keeps signals from sheets closing along with the tab from reaching the tab model
// and clearing what it keeps.
PluginsTab::~PluginsTab() {
    // The sheets go with the view (another tab is shown); that is no
    // dismissal, and the tab model keeps them for when the tab returns.
    for (QDialog* sheet : {editorSheet_, promptSheet_, static_cast<QDialog*>(deletionDialog_)})
        if (sheet) sheet->disconnect(this);
}

void PluginsTab::build(SettingsFormBuilder& form) {
    // The row records are emptied so they hold only the rows of the form being built; sections_
    // collects the section titles in order.
    sections_.clear();
    favoriteRows_.clear();
    hiddenRows_.clear();
    chainRows_.clear();
    buildInserting(form);
    buildFavorites(form);
    buildHidden(form);
    buildChains(form);
}

void PluginsTab::buildInserting(SettingsFormBuilder& form) {
    const Settings::Plugins& plugins = model_->settings().plugins;
    sections_.push_back(L("Inserting"));
    form.section(sections_.back());
    const auto target = model_->setting([](auto& s) -> auto& { return s.plugins.defaultTarget; });
    const Settings::PluginTarget targets[] = {Settings::PluginTarget::afterLast, Settings::PluginTarget::firstGap};
    targetPicker_ =
        form.picker(L("↩ inserts"), {L("After the last used slot"), L("In the first empty slot")},
                    plugins.defaultTarget == Settings::PluginTarget::firstGap ? 1 : 0, [target, targets](int index) {
                        if (index >= 0 && index < 2) target.set(targets[index]);
                    });
    const auto openEditor = model_->setting([](auto& s) -> auto& { return s.plugins.openEditorAfterInsert; });
    openEditorToggle_ = form.toggle(L("Open the plug-in editor after inserting"), plugins.openEditorAfterInsert,
                                    [openEditor](bool on) { openEditor.set(on); });

    sections_.push_back(L("Find plug-ins"));
    form.section(sections_.back());
    // The form is built again on every change: what is being typed stays.
    const QString typed = search_ ? search_->field().text() : QString();
    const bool typing = search_ && search_->field().hasFocus();
    search_ = new ItemSearchFieldView(
        [model = model_]() -> const SearchIndex& { return model->engine().searchIndex(); }, SearchScope::all(),
        L("Search plug-ins to add to favorites or hide"), 8, form.content());
    // The search offers plug-ins only.
    search_->setInclude([](const SearchItem& item) { return item.kind.tag() == SearchItem::Kind::Case::plugin; });
    search_->setOnPick([this](const ItemRef& ref) {
        // Picking a plug-in that is already a favorite does nothing, since toggling it would
        // remove it.
        if (!model_->library().isFavorite(ref)) state_.toggleFavorite(ref);
    });
    form.widget(search_);
    if (!typed.isEmpty()) search_->field().setText(typed);
    if (typing) search_->field().setFocus();
    form.note(L("Picking a plug-in adds it to the favorites. ⌘D in the palette does the same."),
              SettingNote::Style::info);
}

void PluginsTab::buildFavorites(SettingsFormBuilder& form) {
    sections_.push_back(L("Favorites"));
    form.section(sections_.back());
    const auto& favorites = model_->library().favorites;
    if (favorites.empty()) {
        form.dimmed(L("No favorites yet."));
        return;
    }
    const ItemDirectory& directory = model_->directory();
    // Signed, so i < count - 1 is plain arithmetic: with three favorites the first row can only
    // move down, the middle both ways, the last only up.
    const auto count = static_cast<std::ptrdiff_t>(favorites.size());
    // Only plug-ins can be hidden; the other rows keep the hide button's
    // place, so every row's arrows stand in one column.
    std::optional<QSize> hideButtonSize;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const ItemRef ref = favorites[static_cast<std::size_t>(i)];
        FavoriteRow shown;
        shown.title = directory.title(ref);
        shown.isMissing = !directory.exists(ref);
        shown.subtitle = shown.isMissing ? std::optional(L("No longer exists")) : directory.subtitle(ref);
        QHBoxLayout* row = pluginsTabRow(form, directory.symbol(ref), shown);
        QWidget* owner = row->parentWidget();
        shown.reorder = new ReorderButtons(
            i > 0, i < count - 1, [this, i](std::int64_t step) { state_.moveFavorite(i, step); }, owner);
        row->addWidget(shown.reorder, 0, Qt::AlignVCenter);
        if (const auto* plugin = ref.as<ItemRef::PluginRef>()) {
            shown.hide = CommandsViewParts::symbolButton("eye.slash", L("Hide this plug-in in the palette"), owner);
            QObject::connect(shown.hide, &QToolButton::clicked, this, [this, uid = plugin->uid] { state_.hide(uid); });
            row->addWidget(shown.hide, 0, Qt::AlignVCenter);
        } else {
            // Measured once per build with an unowned button that the unique_ptr deletes.
            if (!hideButtonSize) {
                const std::unique_ptr<QToolButton> measure(CommandsViewParts::symbolButton("eye.slash", {}, nullptr));
                hideButtonSize = measure->sizeHint();
            }
            auto* gap = new QWidget(owner);
            gap->setFixedSize(*hideButtonSize);
            row->addWidget(gap, 0, Qt::AlignVCenter);
        }
        shown.remove = CommandsViewParts::symbolButton("star.slash", L("Remove from favorites"), owner);
        // The row's ref is a favorite, so toggling it removes it.
        QObject::connect(shown.remove, &QToolButton::clicked, this, [this, ref] { state_.toggleFavorite(ref); });
        row->addWidget(shown.remove, 0, Qt::AlignVCenter);
        favoriteRows_.push_back(shown);
    }
}

void PluginsTab::buildHidden(SettingsFormBuilder& form) {
    const auto hidden = state_.hiddenPlugins();
    // With nothing hidden the whole section is left out, unlike Favorites, which shows a dimmed
    // line.
    if (hidden.empty()) return;
    sections_.push_back(L("Hidden plug-ins"));
    form.section(sections_.back());
    const ItemDirectory& directory = model_->directory();
    for (const std::string& uid : hidden) {
        const ItemRef ref = ItemRef::plugin(uid);
        HiddenRow shown;
        shown.title = directory.title(ref);
        shown.subtitle = directory.subtitle(ref);
        shown.isMissing = !directory.exists(ref);
        QHBoxLayout* row = pluginsTabRow(form, directory.symbol(ref), shown);
        shown.show = pluginsTabButton(L("Show"), row->parentWidget());
        QObject::connect(shown.show, &QPushButton::clicked, this, [this, uid] { state_.unhide(uid); });
        row->addWidget(shown.show, 0, Qt::AlignVCenter);
        hiddenRows_.push_back(shown);
    }
}

void PluginsTab::buildChains(SettingsFormBuilder& form) {
    sections_.push_back(L("Chains"));
    form.section(sections_.back());
    const ItemDirectory& directory = model_->directory();
    if (model_->chains().empty()) form.dimmed(L("No chains yet."));
    for (const PluginChain& chain : model_->chains()) {
        ChainRow shown;
        shown.title = chain.name;
        std::string plugins;
        // The subtitle joins the chain's plug-in titles: uids for A, B and C show "A → B → C", and
        // an empty chain shows an empty subtitle.
        for (const std::string& uid : chain.uids) {
            if (!plugins.empty()) plugins += " → ";
            plugins += directory.title(ItemRef::plugin(uid));
        }
        shown.subtitle = plugins;
        QHBoxLayout* row = pluginsTabRow(form, "link", shown);
        shown.edit = pluginsTabButton(L("Edit"), row->parentWidget());
        QObject::connect(shown.edit, &QPushButton::clicked, this,
                         [this, chain] { state_.setEditor(std::make_shared<ChainEditorModel>(chain)); });
        row->addWidget(shown.edit, 0, Qt::AlignVCenter);
        shown.remove = CommandsViewParts::symbolButton("trash", L("Delete the chain"), row->parentWidget());
        QObject::connect(shown.remove, &QToolButton::clicked, this,
                         [this, chain] { state_.setChainPendingDeletion(chain); });
        row->addWidget(shown.remove, 0, Qt::AlignVCenter);
        chainRows_.push_back(shown);
    }

    // While inserts are being saved, Save Inserts is disabled and a busy indicator follows the
    // buttons.
    const bool saving = model_->runningJobs().contains(SettingsModel::Job::saveInsertsAsChain);
    QHBoxLayout* buttons = form.controlRow();
    newChain_ =
        form.button(buttons, L("New Chain"), [this] { state_.setEditor(std::make_shared<ChainEditorModel>()); });
    saveInserts_ = form.button(buttons, L("Save Inserts as Chain…"), [this] { state_.setNamingInserts(true); });
    saveInserts_->setEnabled(model_->hasSelectedTrack() && !saving);
    // Reset on each build, so progress_ never points at an indicator from an earlier form.
    progress_ = nullptr;
    if (saving) {
        progress_ = new BusyIndicator(form.content());
        buttons->addWidget(progress_, 0, Qt::AlignVCenter);
    }
    buttons->addStretch(1);
    // The note, and trackNote_, exist only while no track is selected.
    trackNote_ = model_->hasSelectedTrack()
                     ? nullptr
                     : form.note(L("To save inserts as a chain, select a track in Cubase."), SettingNote::Style::info);
}

void PluginsTab::scheduleSheets() { sheetsTurn_.schedule(); }

void PluginsTab::refreshSheets() {
    refreshEditorSheet();
    refreshPromptSheet();
    refreshDeletionDialog();
}

void PluginsTab::refreshEditorSheet() {
    const std::shared_ptr<ChainEditorModel> editor = state_.sharedEditor();
    if (!editor) {
        closeEditorSheet();
        return;
    }
    // Keyed by the editor's id: another chain is another sheet.
    if (editorSheet_ && shownEditorID_ != editor->id()) closeEditorSheet();
    // The same editor object only refreshes its view.
    if (editorSheet_ && &editorView_->editor() == editor.get()) {
        editorView_->refresh();
        return;
    }
    const auto makeView = [this, editor](QWidget* parent) {
        return new ChainEditorView(
            model_, editor, [this] { state_.saveEditor(); }, [this] { state_.cancelEditor(); }, parent);
    };
    // Same id but a new editor object: the view is replaced inside the open sheet, and the old
    // view is deleted later.
    if (editorSheet_) {
        // The same chain in a new editor: the sheet stays, its content follows.
        ChainEditorView* old = std::exchange(editorView_, makeView(editorSheet_));
        editorSheet_->layout()->replaceWidget(old, editorView_);
        old->hide();
        old->deleteLater();
        return;
    }
    QWidget* content = nullptr;
    editorSheet_ = pluginsTabSheet(this, content, makeView);
    editorView_ = static_cast<ChainEditorView*>(content);
    shownEditorID_ = editor->id();
    // Escape or closing the sheet drops the edits, as Cancel does.
    connect(editorSheet_, &QDialog::rejected, this, [this] { state_.cancelEditor(); });
    // open() shows the sheet without waiting for it to close.
    editorSheet_->open();
}

void PluginsTab::closeEditorSheet() {
    if (!editorSheet_) return;
    QDialog* sheet = std::exchange(editorSheet_, nullptr);
    editorView_ = nullptr;
    shownEditorID_.reset();
    // Disconnecting first keeps any signal from the closing sheet, such as rejected, from
    // cancelling the editor.
    sheet->disconnect(this);
    sheet->hide();
    sheet->deleteLater();
}

void PluginsTab::refreshPromptSheet() {
    if (!state_.isNamingInserts()) {
        closePromptSheet();
        return;
    }
    if (promptSheet_) {
        prompt_->refresh();
        return;
    }
    QWidget* content = nullptr;
    promptSheet_ = pluginsTabSheet(this, content, [this](QWidget* parent) {
        // The name is read from and written to the tab model, so what is typed lives in the tab
        // model rather than the widget.
        SettingsModel::Binding<std::string> name{[this] { return state_.insertsName(); },
                                                 [this](const std::string& text) { state_.setInsertsName(text); }};
        return new NamePrompt(
            L("Save the selected track's inserts as a chain"), std::move(name), L("Save"),
            [this] { spawn(executor_, state_.saveInsertsAsChain()); }, [this] { state_.setNamingInserts(false); },
            parent);
    });
    prompt_ = static_cast<NamePrompt*>(content);
    connect(promptSheet_, &QDialog::rejected, this, [this] { state_.setNamingInserts(false); });
    promptSheet_->open();
}

void PluginsTab::closePromptSheet() {
    if (!promptSheet_) return;
    QDialog* sheet = std::exchange(promptSheet_, nullptr);
    prompt_ = nullptr;
    sheet->disconnect(this);
    sheet->hide();
    sheet->deleteLater();
}

void PluginsTab::refreshDeletionDialog() {
    const auto& pending = state_.chainPendingDeletion();
    if (!pending) {
        closeDeletionDialog();
        return;
    }
    // An open question stays as it is.
    if (deletionDialog_) return;
    deletionDialog_ = CommandsViewParts::deletionConfirmation(
        L("Delete the chain “%@”?", pending->name),
        [this](bool confirmed) {
            // Cleared before acting, so the next refresh does not close a box that has already
            // answered.
            deletionDialog_ = nullptr;
            if (confirmed)
                deletePendingChain();
            else
                state_.setChainPendingDeletion(std::nullopt);
        },
        this);
}

void PluginsTab::closeDeletionDialog() {
    if (!deletionDialog_) return;
    QMessageBox* dialog = std::exchange(deletionDialog_, nullptr);
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

void PluginsTab::deletePendingChain() {
    // Read again when the answer comes, and nothing is deleted if the deletion was cleared in the
    // meantime.
    const auto chain = state_.chainPendingDeletion();
    if (!chain) return;
    model_->save([&] { model_->engine().deleteChain(chain->id); });
    // Also after a failure: the list shows what the engine holds.
    model_->engineDidChange(EngineChange::content());
    // The pending deletion is cleared only after the engine call, so the closed question does not
    // come back.
    state_.setChainPendingDeletion(std::nullopt);
}

}  // namespace vexmoor
