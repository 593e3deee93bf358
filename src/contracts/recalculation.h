#pragma once

struct ContractFields;

// The running computation of the editor's line amounts and totals.
namespace Recalculation {

// With a buyer set: fills "0" into the empty deposit, quantity, price, line
// amount and total fields, then writes each line amount (quantity x price),
// the total quantity and the total amount in the general decimal form,
// unrounded. Stops silently at the first field that is not a number, keeping
// what it wrote before; a line amount or total too large for a number is
// left empty, and so is the total amount then. Does nothing without a buyer.
// Returns whether it ran to the end.
bool run(ContractFields &fields);

} // namespace Recalculation
