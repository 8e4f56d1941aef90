#pragma once

#include "Vexmoor/Palette/PaletteLayout.hpp"
#include "Vexmoor/Palette/widgets/QtTextMeasuring.hpp"

#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace vexmoor {

class ContextBarView;
class FooterView;
class PaletteLabel;
class PaletteListView;
class PaletteSeparatorView;
class ProgressLineView;
class SymbolImageView;
class TranslucentBackground;

// An invisible strip on an edge of the palette: dragging it proposes a new
// panel width, never below the minimum; the panel applies it.
class PaletteResizeHandle final : public QWidget {
public:
    PaletteResizeHandle(PaletteLayout::Edge edge, QWidget* parent = nullptr);

    PaletteLayout::Edge edge() const { return edge_; }
    // The proposed width, and whether the drag ended.
    std::function<void(double width, bool ended)> onResize;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void propose(const QMouseEvent& event, bool ended);

    PaletteLayout::Edge edge_;
    double startMouseX_ = 0;
    double startWidth_ = 0;
};

// The palette's whole content on its rounded translucent background: the
// context bar, the search row, the mode banner, the results, the progress
// line and the footer, stacked with hairlines between them.
class PaletteContentView final : public QWidget {
public:
    explicit PaletteContentView(QWidget* parent = nullptr);

    // Shows the state and returns the height the content needs. Parts whose
    // content is unchanged are not touched; the layout runs again only
    // when a section's height changed.
    double apply(const PaletteViewState& state, int maxRows, bool showsShortcuts);

    const PaletteLayout::Stack& stack() const { return stack_; }
    QLineEdit& field() { return *field_; }
    PaletteListView& listView() { return *listView_; }
    const ContextBarView& contextBar() const { return *contextBar_; }
    const PaletteLabel& modeLabel() const { return *modeLabel_; }
    const ProgressLineView& progressView() const { return *progressView_; }
    const FooterView& footerView() const { return *footerView_; }
    PaletteResizeHandle& leftHandle() { return *leftHandle_; }
    PaletteResizeHandle& rightHandle() { return *rightHandle_; }
    const TranslucentBackground& background() const { return *background_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutContents();
    void followAppearance();

    TranslucentBackground* background_;
    ContextBarView* contextBar_;
    PaletteSeparatorView* contextSeparator_;
    SymbolImageView* searchIcon_;
    QLineEdit* field_;
    PaletteLabel* modeLabel_;
    PaletteSeparatorView* listSeparator_;
    PaletteListView* listView_;
    ProgressLineView* progressView_;
    PaletteSeparatorView* footerSeparator_;
    FooterView* footerView_;
    PaletteResizeHandle* leftHandle_;
    PaletteResizeHandle* rightHandle_;
    PaletteLayout::Stack stack_;
    QtTextMeasuring measuring_;
};

}  // namespace vexmoor
