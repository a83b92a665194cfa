#include "core/model/ui_metrics.h"

UIMetrics gUIMetrics = {.axisMargin = 5, .minTickSpacing = 3.5, .tickNumberHeight = 0, .tickNumberWidth = 0,
                       .minGridStep = 35, .polarCellArea = 500, .minPolarStep = 15};
