#pragma once
// The result grids of the built scheme, by the group's position among the present groups, from
// 0; null for a seal without chambers. The scheme window owns them and empties these lists when
// it goes.
#include <vector>

class QTableWidget;

extern std::vector<QTableWidget*> FrontGrids, BackGrids;
