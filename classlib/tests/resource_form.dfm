object ResourceForm: TResourceForm
  Left = 50
  Top = 60
  Width = 300
  Height = 200
  Caption = 'From a resource'
  object Button1: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Caption = 'Only'
    TabOrder = 0
    OnClick = Button1Click
  end
end
