// A group box that paints its own etched frame and its caption in a font of
// its own.
#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class CSxGroupBox : public QWidget {
public:
    enum : int { ALIGN_LEFT = 0x100, ALIGN_RIGHT = 0x200, ALIGN_CENTRE = 0x300 };

    explicit CSxGroupBox(QWidget* parent = nullptr);

    // Binds the box to its caption and the horizontal alignment bits of its
    // style (0x200 right, 0x300 centre, 0 or 0x100 left).
    void PreSubclassWindow(const QString& text, int style_align = 0);

    const QString& Caption() const { return caption; }
    // The gap left in the top line for the caption: x1 to x2.
    void CaptionGap(int& x1, int& x2) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QColor frame_colour[2];           // dark line, light line
    QColor frame_colour_disabled[2];
    bool hide_caption = false;
    int line_width = 1;
    QColor text_colour{0, 0, 0};
    QFont caption_font;
    QString caption;
    int alignment = ALIGN_LEFT;
    int caption_indent = 8;
    int caption_offset = 0;
    QRect frame_rect;
};
