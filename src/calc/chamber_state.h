#pragma once
#include <QString>

// Reads a chamber text "p;t;x" into p, t and x. An empty text changes nothing; an empty value
// is 0; a value that is not a number is reported and left unchanged. The decimal separator may
// be a comma or a point.
void ReadChamberState(const QString& text, double& p, double& t, double& x);
