#include "cActiveBorder.h"

cActiveBorder::cActiveBorder(QObject* parent) : QObject(parent) {}

cActiveBorder::~cActiveBorder() = default;

void cActiveBorder::ActiveBorderON(QWidget* pControl, bool pNegative) {}

void cActiveBorder::ActiveBorderOFF() {}

bool cActiveBorder::ParentActiveOFF() { return false; }

void cActiveBorder::Init() {}

std::int32_t cActiveBorder::IsBordersCrossed(QWidget* pControl, float X, float Y, int Button, int Shift) { return 0; }
