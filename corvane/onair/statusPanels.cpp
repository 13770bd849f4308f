#include "corvane/onair/statusPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>

namespace onair {

namespace {

QPixmap imageOf(int image) {
    static const QColor colours[TStatusPanels::ImageCount] = {
        QColor(96, 96, 96),    QColor(0, 160, 0), QColor(208, 0, 0), QColor(0, 0, 0, 0),
        QColor(160, 160, 160), QColor(0, 192, 0), QColor(192, 0, 0), QColor(232, 200, 0)};
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    if (image < 0 || image >= TStatusPanels::ImageCount)
        return p;
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(colours[image]);
    if (colours[image].alpha() > 0)
        painter.drawEllipse(1, 1, 10, 10);
    return p;
}

} // namespace

TStatusPanels::TStatusPanels(QStatusBar* bar) : QObject(bar) {
    const int widths[PanelCount] = {0, 160, 70, 100, 150, 150, 60, 20, 10};
    for (int i = 0; i < PanelCount; ++i) {
        Panel& p = panels_[size_t(i)];
        p.box = new QWidget(bar);
        p.box->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        auto* layout = new QHBoxLayout(p.box);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(3);
        p.picture = new QLabel(p.box);
        p.picture->setFixedSize(12, 12);
        p.picture->hide();
        p.text = new QLabel(p.box);
        layout->addWidget(p.picture);
        layout->addWidget(p.text, 1);
        if (i == 0) {
            progress_ = new QProgressBar(p.box);
            progress_->setObjectName(QStringLiteral("LogProgressBar"));
            progress_->setRange(0, 100);
            progress_->setTextVisible(false);
            progress_->hide();
            layout->addWidget(progress_, 1);
            bar->addWidget(p.box, 1);
        } else {
            p.box->setMinimumWidth(widths[i]);
            bar->addPermanentWidget(p.box);
        }
    }
}

void TStatusPanels::setText(int panel, const QString& text) {
    if (panel >= 0 && panel < PanelCount)
        panels_[size_t(panel)].text->setText(text);
}

void TStatusPanels::setImage(int panel, int image) {
    if (panel < 0 || panel >= PanelCount || image < -1 || image >= ImageCount)
        return;
    Panel& p = panels_[size_t(panel)];
    p.image = image;
    p.picture->setPixmap(imageOf(image));
    p.picture->setVisible(image >= 0);
}

QString TStatusPanels::text(int panel) const {
    return panel >= 0 && panel < PanelCount ? panels_[size_t(panel)].text->text() : QString();
}

int TStatusPanels::image(int panel) const {
    return panel >= 0 && panel < PanelCount ? panels_[size_t(panel)].image : -1;
}

void TStatusPanels::setHint(int panel, const QString& hint) {
    if (panel >= 0 && panel < PanelCount)
        panels_[size_t(panel)].box->setToolTip(hint);
}

void TStatusPanels::beginProgress(int position, const QString& hint) {
    Panel& p = panels_[0];
    p.text->hide();
    progress_->setValue(position);
    progress_->setToolTip(hint);
    progress_->show();
    progress_->repaint();
}

void TStatusPanels::setProgress(int position) {
    progress_->setValue(position);
    progress_->repaint();
}

void TStatusPanels::endProgress(int position, const QString& text) {
    Panel& p = panels_[0];
    progress_->setValue(position);
    progress_->hide();
    p.text->setText(text);
    p.text->show();
    p.box->repaint();
}

} // namespace onair
