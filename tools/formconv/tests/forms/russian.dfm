object FormTest: TFormTest
  Caption = #1058#1077#1089#1090
  Scale = 60.472480000000000000
  Price = 0c
  Options = [goEditing, goTabs]
  Columns = <
    item
      Title.Caption = #1048#1084#1103
    end
    item
      Title.Caption = #1055#1088#1086#1074#1077#1088#1082#1072' '#8470' ' +
        #1092#1086#1088#1084#1099' (v2)'
    end>
  Value = Null
end
