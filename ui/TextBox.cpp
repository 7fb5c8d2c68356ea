#include "ui/TextBox.h"

namespace zelm {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true); // Tab moves to the next control, as everywhere in the window
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_text = toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    });
}

void TextBox::setText(const QString& text)
{
    m_text = text;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

} // namespace zelm
