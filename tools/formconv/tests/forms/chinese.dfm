object FormPhoneBook: TFormPhoneBook
  Caption = #35774#32622#30005#35805#26412
  Items = <>
  Icon.Data = {}
  Glyph = {0001FF7F}
  Lines.Strings = (
    #30005#35805': 123'
    'Email '#37038#20214 +
      ': '#26080)
end
