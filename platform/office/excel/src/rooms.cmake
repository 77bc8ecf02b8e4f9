# The Excel library's rooms: the workbook model with its formulas and number formats; the file filters
# (odf) and the cells' painting, each on the model; the automation objects, with the host's window and
# printing built on them, on all three.
include(${CMAKE_CURRENT_SOURCE_DIR}/../cmake/rooms.cmake)
kitra_office_rooms_complete(kitra_office_excel)
kitra_office_room(kitra_office_excel model)
kitra_office_room(kitra_office_excel odf ON model)
kitra_office_room(kitra_office_excel layout ON model)
kitra_office_room(kitra_office_excel objects ON model odf layout)
kitra_office_rooms_test(kitra_office_excel office_excel_rooms.Includes.EachRoomReachesOnlyTheRoomsBelowIt
  HEADERS model=model.h,formula.h,number_format.h,text_wrap.h odf=odf_spreadsheet.h layout=grid_view.h
          objects=objects.h,host_model.h)
