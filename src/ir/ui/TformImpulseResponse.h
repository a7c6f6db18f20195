#pragma once

#include "shell/AppContext.h"

#include <QWidget>

class TformMain;

// Owns the file dialog of "Load IR" and the merged impulse-response image;
// never shown.
class TformImpulseResponse : public QWidget
{
    Q_OBJECT
public:
    TformImpulseResponse(AppContext &ctx, TformMain &main, QWidget *parent = nullptr);

    void loadImpulseResponse();
    // The image with the user's impulse response merged in, and the effect
    // it was built for; empty when none was loaded for the selected effect.
    QString irEffectImage;
    QString irEffectName;
    // Forgets the merged image (another effect was selected).
    void discard();

private:
    AppContext &m_ctx;
    TformMain &m_main;
};
