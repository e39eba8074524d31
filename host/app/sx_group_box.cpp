#include "host/app/sx_group_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

CSxGroupBox::CSxGroupBox(QWidget* parent) : QWidget(parent)
{
    frame_colour[0] = palette().color(QPalette::Dark);
    frame_colour[1] = palette().color(QPalette::Light);
    frame_colour_disabled[0] = frame_colour[0];
    frame_colour_disabled[1] = frame_colour[1];
    caption_font = QFont(QStringLiteral("MS Sans Serif"));
    caption_font.setStyleHint(QFont::SansSerif);
    caption_font.setPixelSize(11);  // 8 points at the layout's 96 pixels per inch
    caption_font.setWeight(QFont::Normal);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CSxGroupBox::PreSubclassWindow(const QString& text, int style_align)
{
    caption = text;
    switch (style_align & 0x300) {
    case 0x200: alignment = ALIGN_RIGHT; break;
    case 0x300: alignment = ALIGN_CENTRE; break;
    default: alignment = ALIGN_LEFT; break;
    }
    frame_rect = QRect(0, 0, width(), height());
    hide_caption = false;
    update();
}

void CSxGroupBox::resizeEvent(QResizeEvent*)
{
    frame_rect = QRect(0, 0, width(), height());
}

void CSxGroupBox::CaptionGap(int& x1, int& x2) const
{
    QString text = QStringLiteral(" ") + caption + QStringLiteral(" ");
    int cx = QFontMetrics(caption_font).horizontalAdvance(text);
    int left = frame_rect.left();
    int right = frame_rect.right();
    switch (alignment) {
    case ALIGN_RIGHT:
        x2 = right - caption_indent;
        x1 = x2 - cx;
        break;
    case ALIGN_CENTRE:
        x1 = (right - left - cx) / 2;
        x2 = x1 + cx;
        break;
    default:
        x1 = left + caption_indent;
        x2 = x1 + cx;
        break;
    }
}

void CSxGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QString text = QStringLiteral(" ") + caption + QStringLiteral(" ");
    int h0 = QFontMetrics(font()).height();
    QFontMetrics fm(caption_font);
    int cx = fm.horizontalAdvance(text);
    int h = fm.height();

    int left = frame_rect.left();
    int top = frame_rect.top();
    int right = frame_rect.right();
    int bottom = frame_rect.bottom();
    int w = line_width;
    int y = top + h0 / 2 - 1;
    int x1, x2;
    CaptionGap(x1, x2);

    const QColor* colours = isEnabled() ? frame_colour : frame_colour_disabled;
    QPen dark(colours[0], w, Qt::SolidLine, Qt::SquareCap);
    QPen light(colours[1], w, Qt::SolidLine, Qt::SquareCap);

    p.setPen(dark);
    const QPoint dark_line[] = {{x1, y}, {left, y}, {left, bottom - w}, {right - w, bottom - w}, {right - w, y}, {x2, y}};
    p.drawPolyline(dark_line, 6);
    p.setPen(light);
    const QPoint light_a[] = {{x1, y + w}, {left + w, y + w}, {left + w, bottom - 2 * w}};
    p.drawPolyline(light_a, 3);
    const QPoint light_b[] = {{left + w, bottom}, {right, bottom}, {right, y + w}};
    p.drawPolyline(light_b, 3);
    p.drawLine(QPoint(right - 2 * w, y + w), QPoint(x2, y + w));

    if (!caption.isEmpty() && !hide_caption) {
        p.setFont(caption_font);
        if (isEnabled()) {
            p.setPen(text_colour);
            p.drawText(QRect(x1, y - caption_offset, cx, caption_offset), Qt::AlignLeft | Qt::AlignVCenter |
                                                                                 Qt::TextDontClip | Qt::TextSingleLine,
                       text);
        } else {
            p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
            p.drawText(QRect(x1, y - h / 2, cx, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
    }
}
