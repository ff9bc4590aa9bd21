// A fresh document, settings, list and statistics for every test, with the
// list following the document as it does in the program.
#pragma once

#include "core/document_fixture.h"
#include "lists/list_document_link.h"
#include "lists/list_entries.h"
#include "lists/statistics.h"
#include "model/measure_object.h"

#include <QUuid>

#include <initializer_list>
#include <utility>
#include <vector>

class ListTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ResetProcessList();
        ConnectListToDocument();
    }
    void TearDown() override {
        DisconnectListFromDocument();
        ResetProcessList();
        DocumentTest::TearDown();
    }

    static MeasurementsList& list() { return TheMeasurementsList(); }

    // The identifiers of the rows in view order.
    static std::vector<QUuid> RowIdentifiers() {
        std::vector<QUuid> identifiers;
        for (const ListRow& row : list().rows())
            identifiers.push_back(row.identifier);
        return identifiers;
    }

    // An entry as an object of this type with these values would give it;
    // every other slot missing.
    static ListEntry Entry(ToolType type, QString label,
                           std::initializer_list<std::pair<int, double>> values) {
        ListEntry entry;
        entry.identifier = QUuid::createUuid();
        entry.toolType = type;
        entry.label = std::move(label);
        entry.values = AllMissing();
        for (const auto& [slotIndex, value] : values)
            entry.values[static_cast<size_t>(slotIndex)] = value;
        return entry;
    }

    // Adds entries and writes their rows, as listing objects does.
    static void AddEntries(const std::vector<ListEntry>& entries) {
        for (const ListEntry& entry : entries) {
            list().addOrUpdate(entry);
            list().writeRow(entry.identifier, false);
        }
    }
};
