// GraphicBar, the level bar control of the Grulla library: shows a level from 0 to 100 percent
// as a red bar growing from the left edge over its background colour. What it draws persists
// in its drawing (an image painted on every repaint) until the next Value; it remembers no
// level, so a resize or a new background colour does not draw the bar again. It raises no
// events and stores nothing. Hosts use it directly or by member number (com::Dispatch).
#pragma once

#include "platform/com/ControlExport.h"
#include "platform/com/Dispatch.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

class MORVANEL_CONTROL_EXPORT GraphicBar : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface _GraphicBar; its event interface __GraphicBar
    // has no events.
    enum Member : com::DispId {
        DispValue = 0x68030000,
        DispBackColor = 0x68030001,
    };
    static constexpr int DesignWidthPixels = 100;
    static constexpr int DesignHeightPixels = 17;
    static constexpr std::uint32_t BarColor = 0x0000FF; // pure red, red in the low byte

    explicit GraphicBar(QWidget *parent = nullptr);

    // 32-bit RGB, red in the low byte. Setting it clears the control to the new colour.
    std::uint32_t BackColor() const;
    void setBackColor(std::uint32_t color);
    // Draws the level: the background, then the red bar unless the level is below 1 or above
    // 100. Set only; the control keeps the drawing, not the number.
    void setValue(std::int32_t percent);

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The whole control in the background colour.
    QImage blankDrawing() const;

    std::uint32_t backColor_;
    QImage drawing_;
};
