#pragma once

// Envelopes: one customer's address per envelope, straight to the envelope
// printer (each envelope a print job of its own), with the position, font
// and paper of the envelope settings.

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace qm {

struct Customer_Rec;
class TCustomer;
class TCustomerView;
class TEnvelopeSettings;

// What an envelope shows: the name, the mailing lines when any is filled
// (else the street lines), the two shared lines, empty lines left out; and
// "Attn: " with the contact's name when there is one that is not the name.
struct EnvelopeAddress
{
    QStringList lines;
    QString attention; // the whole line, or empty
};
EnvelopeAddress EnvelopeAddressOf(const Customer_Rec& customer);

// The made-up customer of the test envelope.
Customer_Rec TestEnvelopeCustomer();

// The print job of one envelope as the settings ask for it.
struct EnvelopePage
{
    QString printer;
    QString title;       // "Envelope for " + the name, or "Test Envelope"
    QSizeF paperInches;  // upright
    bool landscape = true;
    QString paperSource; // empty: the printer's own
};
EnvelopePage EnvelopePageFor(const TEnvelopeSettings& settings, const QString& customerName, bool test);

// Paints the address: from the settings' offset measured from origin (the
// corner the printer's device coordinates start at, in device pixels), one
// line under the other in the settings' font.
void PaintEnvelope(QPainter& painter, const QPointF& origin, const TEnvelopeSettings& settings,
                   const EnvelopeAddress& address);

// Prints one envelope, or the test envelope for null. The dialog comes first
// when no envelope printer is set up (false when cancelled); the cash-sale
// customer gets none. False when nothing was printed.
bool PrintEnvelope(const TCustomer* customer);

// One envelope per customer of the view; false when the user cancelled the
// set-up that had to come first.
bool PrintEnvelopes(const TCustomerView& customers);

// Asks whether to print the envelopes of the customers of the view marked
// for one, and prints them on Yes. The marks are cleared after No and after
// printing; a customer whose envelope did not print keeps its mark, as all
// do when the set-up that had to come first is cancelled.
void PromptPrintEnvelopes(const TCustomerView& customers);

} // namespace qm
