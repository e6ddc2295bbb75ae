#pragma once
// A static text that acts as a link: drawn in RGB(0, 0, 200) with the dialog's font
// underlined, the hand cursor over it, and a click opens its address in the browser.
#include <QLabel>
#include <string>

class CStaticURL : public QLabel {
public:
    CStaticURL(const std::string& url, QWidget* parent);

    const std::string& Url() const { return m_url; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string m_url;
};
