#pragma once

#include "ModulePage.h"

// KESTA37 mini repeater.
class Kesta37Page : public ModulePage
{
    Q_OBJECT
public:
    explicit Kesta37Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }

private:
    SerialLink *m_link = nullptr;
};
